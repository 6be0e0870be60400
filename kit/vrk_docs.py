"""The program bin/vrk-docs runs (its header says what the command does): the plugin is inspected
by the runner beside this file, inspect_sandboxed.py, as a program of its own (it alone writes
its output and ends its own sandboxes), its report kept in a temporary folder; the pages are then
written from that report by the kit's reference generator, refdocs.py, beside this file."""
import importlib.util
import os
import signal
import subprocess
import sys
import tempfile

from command_line import REFUSED, CommandLine
from run_verdict import EXIT

NAME = "vrk-docs"
HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = [sys.executable, "-E", "-s", "-B"]
RUNNER = os.path.join(HERE, "inspect_sandboxed.py")
REFDOCS = os.path.join(HERE, "refdocs.py")
SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Interrupted(Exception):
    """A signal ended the call; its number is the argument."""


class Programs:
    """Runs one program at a time and waits for it to end. A signal that ends this program
    (SIGINT, SIGTERM, SIGHUP; one ignored from the start stays ignored) is passed on to the program
    running, which ends its own work (the runner its sandboxes and its Wine session); this
    program then ends with 128 + N, its temporary folder removed. A signal from the terminal
    reaches the program running too: the runner ends its work once, however many it gets."""

    def __init__(self):
        self.running = None
        self.caught = None
        for signum in SIGNALS:
            if signal.getsignal(signum) is not signal.SIG_IGN:
                signal.signal(signum, self.catch)

    def catch(self, signum, frame):
        self.caught = self.caught or signum
        if self.running is not None:
            self.running.send_signal(signum)

    def run(self, argv, **options):
        """The program's exit status (128 + N for signal N, as a shell gives it)."""
        if self.caught:
            raise Interrupted(self.caught)
        self.running = subprocess.Popen(argv, **options)
        if self.caught:   # it came while the program was starting
            self.running.send_signal(self.caught)
        status = self.running.wait()
        self.running = None
        if self.caught:
            raise Interrupted(self.caught)
        return status if status >= 0 else 128 - status


def die(message):
    sys.stderr.write(f"{NAME}: {message}\n")
    sys.exit(REFUSED)


def command_line():
    line = CommandLine(
        NAME, "vrk-docs [--notes FILE] [--no-sandbox] [--] PLUGIN.dll OUTDIR",
        description="Writes the reference of a plugin DLL into OUTDIR: <Plugin>.md (every class, member and "
                    "global method it registers), the index README.md and reference.html (both in one "
                    "self-contained file). The plugin is inspected as vrk-inspect inspects it, in a sandbox of "
                    "its own. A page is written only when its text changed.",
        epilog="The exit status is 0 when the pages are written; 1 when it fails, a line saying why (a notes file "
               "that does not fit and a plugin that cannot be inspected write no page); 2 for a command line it "
               "cannot follow; 128 + N on signal N. An operand that starts with '-' must follow '--'.")
    line.add_value_option("--notes", "FILE", "--notes needs a file",
                          "the plugin's notes file (docs/notes-format.md in the kit): each record's note is shown "
                          "beside it; a notes file that does not fit the plugin, or that the plugin contradicts, "
                          "stops it")
    line.add_argument("--no-sandbox", action="store_true",
                      help="inspect the plugin directly under Wine, without a sandbox: for a trusted plugin only")
    return line


def main(argv):
    line = command_line()
    args, operands = line.parse_or_refuse(argv)
    if len(operands) != 2:
        line.refuse("name one plugin and one output folder")
    plugin, out = operands
    if importlib.util.find_spec("markdown") is None:
        die(f"{sys.executable} has no python3-markdown: install the Debian package python3-markdown")
    programs = Programs()
    notes = [] if args.notes is None else ["--notes", args.notes]
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "report.json")
        with open(report, "wb") as output:
            status = programs.run(PYTHON + [RUNNER, "--bare", "--json"] + (["--no-sandbox"] if args.no_sandbox else [])
                                  + notes + ["--", plugin], stdout=output, env=dict(os.environ, VRK_COMMAND_NAME=NAME))
        if status == EXIT["notes_refused"]:
            die(f"the notes file {args.notes} does not fit {plugin}, or {plugin} contradicts it (above): "
                "no page was written")
        if status != EXIT["printed"]:
            die(f"the plugin {plugin} could not be inspected (exit {status}, above): no page was written")
        try:
            os.makedirs(out, exist_ok=True)
        except OSError as e:
            die(f"cannot make the folder {out}: {e.strerror}")
        # The generator's lines ("error: ...") go by this command's name.
        with open(os.path.join(work, "refdocs.err"), "w+b") as said:
            status = programs.run(PYTHON + [REFDOCS, "plugin", f"--json={report}", f"--out-dir={out}"], stderr=said)
            said.seek(0)
            for line in said.read().decode("utf-8", "replace").splitlines():
                sys.stderr.write(f"{NAME}: {line.removeprefix('error: ')}\n")
        return status


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Interrupted as e:
        sys.exit(128 + e.args[0])
