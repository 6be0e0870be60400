#!/usr/bin/python3
"""Runs plugin-inspect.exe under Wine on each plugin named, each run in a sandbox of its own, and
alone writes the caller's standard output and standard error.

kit/bin/vrk-inspect, script/inspect, vrk-docs, script/docs, the inspections of `--diff` and the
CTest inspection of vrk_add_plugin_inspection all run plugins through this program.

Each run is a bubblewrap sandbox (bwrap): new PID, IPC, network, mount and user namespaces; the
system read-only; a private /tmp and /dev/shm; the Wine prefix as a throw-away overlay, so its own
Wine server; no file of the caller's but the plugin, the notes file and plugin-inspect itself, and
no pipe but the two this program reads. It ends with this program, with its run's clock, or with
an interrupt, and every process in it ends with it.

What a report can be trusted for: a plugin written to deceive can still change its own report
(it runs in plugin-inspect's worker, whose memory and pipes are its own), but it cannot reach
another plugin's run, the caller, this program or any file outside its sandbox.
"""
import argparse
import concurrent.futures
import json
import os
import selectors
import shlex
import signal
import subprocess
import sys
import threading
import time

# plugin-inspect's exit codes (tools/plugin-inspect/exit_code.h), by name.
EXIT = {
    "printed": 0,
    "not_run": 1,             # this program's own: no sandbox, no Wine prefix, nothing run
    "usage_error": 2,
    "not_loadable": 3,
    "no_entry_point": 4,
    "plugin_failed": 5,
    "timed_out": 6,
    "records_inconsistent": 7,
    "notes_refused": 8,
    "report_unwritten": 9,
}
PLUGIN_INSPECT_CODES = {code for name, code in EXIT.items() if name != "not_run"}
SIGNAL_EXITS = {signal.SIGINT: 130, signal.SIGTERM: 143, signal.SIGHUP: 129}

# What a run may print: plugin-inspect refuses a report over 64 MiB, whose JSON text can be larger.
STDOUT_LIMIT = 256 << 20
STDERR_LIMIT = 64 << 10
STDERR_LINES = 200
# What a run is allowed beyond plugin-inspect's own time-out: Wine's start, and the worker's end.
WALL_CLOCK_MARGIN_S = 20
DEFAULT_TIMEOUT_MS = 10000
MAX_TIMEOUT_MS = 3600000

HERE = os.path.dirname(os.path.abspath(__file__))
LIB_SH = os.path.join(HERE, "lib.sh")
PREFIX_MARKER = ".prepared-2"   # VRK_WINE_PREFIX_MARKER in lib.sh
# The folders a sandbox gets afresh: a file the caller names in them is bound in by itself.
PRIVATE_FOLDERS = ("/tmp/", "/dev/shm/", "/run/", "/var/tmp/")

TRUST = ("Each plugin is inspected in a sandbox of its own (bubblewrap): a plugin written to deceive can still "
         "change its own report, since it runs in plugin-inspect's worker, but it cannot reach another plugin's "
         "run, the caller, this program or any file outside its sandbox. --no-sandbox runs plugin-inspect "
         "directly under Wine, where a plugin can reach all of those: use it only for plugins you trust.")


class Refusal(Exception):
    """A reason to run nothing: one line, exit not_run."""


class UsageError(Exception):
    """A command line this program cannot follow: one line, exit usage_error."""


class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(message)

    def _print_message(self, message, file=None):
        # argparse would drop a failed write (--help into a full disk or a closed pipe).
        if message:
            file = file or sys.stderr
            file.write(message)
            file.flush()


# ---- Texts ----------------------------------------------------------------------------------------

def one_line(text):
    """text on one line: controls (C0, DEL, C1, U+2028, U+2029) as escapes."""
    out = []
    for ch in text:
        o = ord(ch)
        if ch in "\n\r\t":
            out.append({"\n": "\\n", "\r": "\\r", "\t": "\\t"}[ch])
        elif o < 0x20 or o == 0x7F:
            out.append(f"\\x{o:02X}")
        elif 0x80 <= o < 0xA0 or o in (0x2028, 0x2029):
            out.append(f"\\u{o:04X}")
        else:
            out.append(ch)
    return "".join(out)


def windows_path(path):
    """An absolute Unix path as Wine's programs reach it: through drive Z:, the Unix root."""
    return "Z:" + path.replace("/", "\\")


# ---- One run --------------------------------------------------------------------------------------

class Run:
    """What one plugin-inspect run gave: its exit code, its output, its lines on standard error."""

    def __init__(self, plugin):
        self.plugin = plugin
        self.code = None
        self.stdout = b""
        self.lines = []

    def fail(self, code, line):
        self.code, self.stdout, self.lines = code, b"", [line]


class Runner:
    def __init__(self, exe, prefix, sandboxed):
        self.exe, self.prefix, self.sandboxed = exe, prefix, sandboxed
        self.live = set()
        self.lock = threading.Lock()
        self.stopping = False

    def environment(self):
        """All a run's environment holds (lib.sh's vrk_wine_environment, quiet)."""
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/"),
                "LANG": "C.UTF-8", "WINEPREFIX": self.prefix, "WINEARCH": "win32", "WINEDEBUG": "-all",
                "WINEDLLOVERRIDES": "mscoree,mshtml="}

    def sandbox(self, files):
        """The bwrap command line of a sandbox that sees the system, the prefix and files."""
        command = ["bwrap", "--unshare-all", "--die-with-parent", "--new-session",
                   "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
                   "--tmpfs", "/tmp", "--tmpfs", "/dev/shm", "--tmpfs", "/run", "--tmpfs", "/var/tmp",
                   "--overlay-src", self.prefix, "--tmp-overlay", self.prefix]
        for path in files:
            if path.startswith(PRIVATE_FOLDERS) and os.path.exists(path):
                command += ["--ro-bind", path, path]
        command += ["--clearenv"]
        for name, value in self.environment().items():
            command += ["--setenv", name, value]
        return command + ["--chdir", "/", "--"]

    def command(self, options, plugin, notes):
        files = [self.exe] + ([plugin] if plugin else []) + ([notes] if notes else [])
        inspect = ["wine", self.exe] + options + (["--", windows_path(plugin)] if plugin else [])
        return (self.sandbox(files) if self.sandboxed else []) + inspect

    def run(self, options, plugin, notes, seconds):
        result = Run(plugin)
        try:
            process = subprocess.Popen(self.command(options, plugin, notes), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                                       env=None if self.sandboxed else self.environment(), cwd="/")
        except OSError as e:
            result.fail(EXIT["plugin_failed"], f"cannot start plugin-inspect: {e.strerror}")
            return result
        with self.lock:
            self.live.add(process)
            if self.stopping:
                self.kill(process)
        try:
            deadline = time.monotonic() + seconds
            outcome = self.read(process, deadline)
            if not outcome[2]:
                # The pipes close as the sandbox's processes end, a moment before bwrap itself.
                try:
                    process.wait(timeout=max(0.1, min(5.0, deadline - time.monotonic())))
                except subprocess.TimeoutExpired:
                    pass
        finally:
            # Whatever the run started ends with it: the sandbox whole, or the run's session.
            self.kill(process)
            process.stdout.close()
            process.stderr.close()
            process.wait()
            with self.lock:
                self.live.discard(process)
        stdout, stderr, why = outcome
        result.stdout = stdout
        result.lines = stderr.decode("utf-8", "replace").split("\n")[:STDERR_LINES]
        result.lines = [line.rstrip("\r") for line in result.lines if line.strip()]
        result.code = process.returncode
        if why == "clock":
            result.fail(EXIT["timed_out"], f"did not end within {seconds} s (its time-out and a margin); "
                                           "it was ended, with every process it started")
        elif why == "too much":
            result.fail(EXIT["plugin_failed"], "printed more than plugin-inspect ever prints; it was ended")
        elif self.sandboxed and result.code == 1 and result.lines[:1] and result.lines[0].startswith("bwrap: "):
            result.fail(EXIT["not_run"], f"the sandbox could not be made ({result.lines[0]})")
        elif result.code < 0:
            result.fail(EXIT["plugin_failed"], f"plugin-inspect was ended by signal {-result.code}")
        elif result.code not in PLUGIN_INSPECT_CODES:
            result.fail(EXIT["plugin_failed"], f"plugin-inspect ended with exit code {result.code}, "
                                               "which it never gives (ended from outside?)")
        elif result.code == 0 and not stdout and plugin:
            result.fail(EXIT["plugin_failed"], "ended with exit code 0 but printed no report (ended from outside?)")
        elif result.code != 0 and not result.lines:
            result.fail(result.code, f"plugin-inspect ended with exit code {result.code} without saying why "
                                     "(ended from outside?)")
        return result

    @staticmethod
    def read(process, deadline):
        """Both pipes until they close, each bounded, until the deadline: (stdout, stderr, why)."""
        chunks = {process.stdout: [], process.stderr: []}
        limits = {process.stdout: STDOUT_LIMIT, process.stderr: STDERR_LIMIT}
        sizes = {process.stdout: 0, process.stderr: 0}
        why = None
        with selectors.DefaultSelector() as selector:
            for pipe in chunks:
                selector.register(pipe, selectors.EVENT_READ)
            ended_at = None
            while selector.get_map():
                now = time.monotonic()
                if now >= deadline:
                    why = "clock"
                    break
                # Without a sandbox a Wine program of the run may keep a pipe open after it ended.
                if ended_at is None and os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT):
                    ended_at = now
                if ended_at is not None and now - ended_at > 2:
                    break
                for key, _ in selector.select(min(deadline - now, 0.2)):
                    data = os.read(key.fd, 1 << 16)
                    if not data:
                        selector.unregister(key.fileobj)
                        continue
                    sizes[key.fileobj] += len(data)
                    if sizes[key.fileobj] > limits[key.fileobj]:
                        if key.fileobj is process.stdout:
                            why = "too much"
                            break
                        continue   # standard error beyond its bound is dropped
                    chunks[key.fileobj].append(data)
                if why:
                    break
        return b"".join(chunks[process.stdout]), b"".join(chunks[process.stderr]), why

    @staticmethod
    def kill(process):
        """Ends the run's process group (the sandbox ends with bwrap); never one of a reaped run."""
        if process.returncode is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except OSError:
                pass

    def stop(self):
        """Every run still going ends (an interrupt)."""
        with self.lock:
            self.stopping = True
            for process in self.live:
                self.kill(process)


# ---- The Wine prefix and the sandbox --------------------------------------------------------------

def lib_sh(function, *args):
    """Runs one of lib.sh's functions, its output on standard error."""
    return subprocess.run(["bash", "-c", 'source "$1"; shift; "$@"', "bash", LIB_SH, function, *args],
                          stdin=subprocess.DEVNULL, stdout=sys.stderr.fileno()).returncode


def prepare_prefix(prefix):
    if not os.path.isfile(os.path.join(prefix, PREFIX_MARKER)):
        if lib_sh("vrk_prepare_wine", prefix) != 0 or not os.path.isfile(os.path.join(prefix, PREFIX_MARKER)):
            raise Refusal(f"could not prepare the Wine prefix {prefix}")


def sandbox_refusal():
    """Why no sandbox can be made here (bwrap missing, or the kernel refusing its namespaces), in
    one line; None where one can."""
    try:
        done = subprocess.run(["bwrap", "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/", "--", "true"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    except OSError:
        return "bwrap is not installed (Debian's bubblewrap installs it)"
    if done.returncode != 0:
        said = done.stderr.decode("utf-8", "replace").strip().splitlines()
        return "the kernel refused the sandbox's namespaces" + (f" ({one_line(said[0])})" if said else "")
    return None


def check_sandbox():
    """Refuses, in one line, where no sandbox can be made."""
    why = sandbox_refusal()
    if why:
        raise Refusal(why + ": run with --no-sandbox to inspect without a sandbox, trusting every plugin named")


def probe_sandbox():
    """--probe-sandbox: 0 where a sandbox can be made here, else 1 with the reason on one line."""
    why = sandbox_refusal()
    if why:
        write(sys.stdout, why + "\n")
    return EXIT["not_run"] if why else EXIT["printed"]


def descendants():
    """Every process that descends from this one, found through /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rpartition(")")[2].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
    found, todo = [], list(children.get(os.getpid(), []))
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


class WineSession:
    """Without a sandbox: one Wine server for the call, started here with its output away from
    ours, and the session ended on every way out if it was started here. This process is made the
    reaper of whatever the runs start (PR_SET_CHILD_SUBREAPER), so that a program that leaves its
    parent, process group or session is still found and ended at the end of the call."""

    def __init__(self, runner):
        self.runner, self.owned = runner, False

    def start(self):
        import ctypes
        ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)   # PR_SET_CHILD_SUBREAPER
        env = self.runner.environment()
        quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "env": env}
        self.owned = subprocess.run(["wineserver", "-p"], **quiet).returncode == 0
        subprocess.run(["wine", "cmd", "/c", "exit"], **quiet)

    def end(self):
        if self.owned:
            self.owned = False
            lib_sh("vrk_end_wine_session", self.runner.prefix)
        if not self.runner.sandboxed:
            for _ in range(100):
                left = descendants()
                if not left:
                    break
                for pid in left:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except OSError:
                        pass
                try:
                    while os.waitpid(-1, os.WNOHANG)[0]:
                        pass
                except ChildProcessError:
                    pass
                time.sleep(0.02)


# ---- The call -------------------------------------------------------------------------------------

# --markdown is plugin-inspect's to refuse: a plugin's pages are vrk-docs'.
FORMATS = ("--text", "--json", "--markdown", "--summary")


def make_parser(name):
    parser = Parser(
        prog=name, allow_abbrev=False,
        usage=f"{name} [--text | --json | --summary] [--notes FILE] [--timeout-ms N] [--] PLUGIN.dll...\n"
              f"       {name} --diff OLD NEW [--json]\n"
              f"       {name} --probe-sandbox",
        description="Runs the kit's plugin-inspect under Wine on each plugin named and prints one report per "
                    "plugin, in the order named. " + TRUST,
        epilog="The exit status is the highest of plugin-inspect's codes over the plugins (plugin-inspect's README "
               "lists them); 1 when nothing could be run (no sandbox, no Wine prefix), 2 for a command line it "
               "cannot follow, 128 + N on signal N. An operand that starts with '-' must follow '--'. --probe-sandbox "
               "alone exits 0 where a sandbox can be made here, else 1 with the reason on one line.")
    group = parser.add_mutually_exclusive_group()
    for option in FORMATS:
        group.add_argument(option, dest="format", action="store_const", const=option)
    parser.add_argument("--notes", metavar="FILE", help="describes one plugin, so it takes one plugin")
    parser.add_argument("--timeout-ms", metavar="N", type=int, default=DEFAULT_TIMEOUT_MS)
    parser.add_argument("--version", action="store_true", help="plugin-inspect's version")
    parser.add_argument("--no-sandbox", action="store_true",
                        help="run plugin-inspect directly under Wine, without a sandbox: for trusted plugins only")
    parser.add_argument("--bare", action="store_true", help=argparse.SUPPRESS)  # one plugin, as plugin-inspect prints
    parser.add_argument("--kit", metavar="DIR", help=argparse.SUPPRESS)
    parser.add_argument("--exe", metavar="FILE", help=argparse.SUPPRESS)
    parser.add_argument("--prefix", metavar="DIR", help=argparse.SUPPRESS)
    # The prefix that WINEPREFIX names, where the tests of a project run (its CTest inspection).
    parser.add_argument("--test-prefix", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("plugins", metavar="PLUGIN.dll", nargs="*")
    return parser


def plugin_inspect_options(args):
    options = [args.format] if args.format else []
    if args.notes:
        options += ["--notes", windows_path(os.path.abspath(args.notes))]
    return options + [f"--timeout-ms={args.timeout_ms}"]


def shown_names(plugins):
    """Each plugin as shown in a summary line: its file name, or its path where two share a name."""
    names = [os.path.basename(p) for p in plugins]
    return [p if names.count(n) > 1 else n for p, n in zip(plugins, names)]


def failure_lines(run, plugin, notes=None):
    """plugin-inspect's lines about a plugin, each under the path the caller gave (and the notes
    file's path as the caller gave it)."""
    own = f"plugin-inspect: {windows_path(os.path.abspath(plugin))}: " if plugin else "plugin-inspect: "
    if run.code == 0:
        return []
    lines = []
    for line in run.lines:
        text = line[len(own):] if line.startswith(own) else line
        if notes:
            text = text.replace(windows_path(os.path.abspath(notes)), notes)
        text = one_line(text)
        lines.append(f"plugin-inspect: {one_line(plugin)}: {text}" if plugin else text)
    return lines


def document(runs, notes):
    plugins = []
    for run in runs:
        try:
            report = json.loads(run.stdout.decode("utf-8")) if run.stdout else None
        except ValueError:
            report = None
        lines = failure_lines(run, run.plugin, notes)
        plugins.append({"file": run.plugin, "exitCode": run.code, "report": report,
                        "error": lines[0] if lines else None, "errors": lines})
    return json.dumps({"plugins": plugins}, indent=2, ensure_ascii=False) + "\n"


def output(args, runs):
    """What the caller's standard output gets, as bytes."""
    if args.bare or args.version:
        return runs[0].stdout
    if args.format == "--json":
        return document(runs, args.notes).encode("utf-8")
    parts = []
    names = shown_names(args.plugins)
    for i, run in enumerate(runs):
        text = run.stdout
        if args.format in (None, "--text"):
            text = ("\n" if i else "") + f"==> {one_line(run.plugin)}\n" + text.decode("utf-8", "replace")
            text = text.encode("utf-8")
        elif args.format == "--summary" and names[i] != os.path.basename(run.plugin):
            base = os.path.basename(run.plugin).encode("utf-8")
            text = one_line(names[i]).encode("utf-8") + text[len(base):] if text.startswith(base) else text
        parts.append(text)
    return b"".join(parts)


def write(stream, data):
    stream.write(data)
    stream.flush()


def inspect_all(args, runner):
    seconds = min(max(args.timeout_ms, 0), MAX_TIMEOUT_MS) // 1000 + WALL_CLOCK_MARGIN_S
    options = ["--version"] if args.version else plugin_inspect_options(args)
    plugins = [os.path.abspath(p) for p in args.plugins] or [None]
    notes = os.path.abspath(args.notes) if args.notes else None
    workers = max(1, min(len(plugins), os.cpu_count() or 4))
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        futures = [pool.submit(runner.run, options, p, notes, seconds) for p in plugins]
        # Waited for in short steps, so that a signal's handler runs at once.
        while not all(f.done() for f in futures):
            concurrent.futures.wait(futures, timeout=0.2)
        runs = [f.result() for f in futures]
    for run, given in zip(runs, args.plugins):
        run.plugin = given
    return runs


def diff(argv, name):
    """--diff OLD NEW [--json]: the kit's plugin-diff, each DLL inspected by this program; its
    messages go by this command's name."""
    inspect = [sys.executable, "-B", os.path.abspath(__file__), "--bare"]
    if "--no-sandbox" in argv:
        argv = [a for a in argv if a != "--no-sandbox"]
        inspect.append("--no-sandbox")
    command = [sys.executable, "-B", os.path.join(HERE, "plugin-diff", "plugin_diff.py"),
               "--inspect-command", shlex.join(inspect)] + argv
    environment = dict(os.environ, VRK_DIFF_COMMAND_NAME=f"{name} --diff")
    return subprocess.run(command, stdin=subprocess.DEVNULL, env=environment).returncode


def main(argv, name):
    if argv[:1] == ["--diff"] or argv[:2] == ["--no-sandbox", "--diff"]:
        return diff(argv[:argv.index("--diff")] + argv[argv.index("--diff") + 1:], name)
    if argv == ["--probe-sandbox"]:
        return probe_sandbox()
    parser = make_parser(name)
    # Whatever follows "--" is a plugin, even if it starts with "-".
    operands = argv[argv.index("--") + 1:] if "--" in argv else []
    args = parser.parse_intermixed_args(argv[:len(argv) - len(operands) - 1] if "--" in argv else argv)
    args.plugins += operands
    if not args.plugins and not args.version:
        parser.error("no plugin named")
    if args.notes and len(args.plugins) != 1:
        parser.error("--notes describes one plugin: name one plugin with it")
    if not 1 <= args.timeout_ms <= MAX_TIMEOUT_MS:
        parser.error(f"--timeout-ms takes 1 to {MAX_TIMEOUT_MS}")
    if args.bare and len(args.plugins) > 1:
        parser.error("--bare takes one plugin")
    kit = args.kit or os.path.dirname(os.path.dirname(HERE))
    exe = os.path.abspath(args.exe or os.path.join(kit, "bin", "plugin-inspect.exe"))
    if args.test_prefix and not os.environ.get("WINEPREFIX"):
        raise Refusal("no WINEPREFIX: the tests' Wine prefix is not known")
    prefix = os.path.abspath(args.prefix or (os.environ["WINEPREFIX"] if args.test_prefix else None)
                             or os.environ.get("VRK_WINEPREFIX") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.join(os.environ.get("HOME", "/"), ".cache"),
        "vrk-plugin-kit", "wineprefix"))
    if not os.path.isfile(exe):
        raise Refusal(f"no plugin-inspect.exe at {exe}")
    if not args.no_sandbox:
        check_sandbox()
    prepare_prefix(prefix)
    runner = Runner(exe, prefix, sandboxed=not args.no_sandbox)
    session = WineSession(runner)

    def interrupted(signum, frame):
        runner.stop()
        session.end()
        os._exit(SIGNAL_EXITS[signum])

    for signum in SIGNAL_EXITS:
        signal.signal(signum, interrupted)
    try:
        if args.no_sandbox:
            session.start()
        runs = inspect_all(args, runner)
    finally:
        session.end()
    for signum in SIGNAL_EXITS:
        signal.signal(signum, signal.SIG_IGN)
    status = max(run.code for run in runs)
    try:
        write(sys.stdout.buffer, output(args, runs))
    except OSError:
        status = max(status, EXIT["report_unwritten"])
        runs.append(Run(None))
        runs[-1].lines = [f"{name}: could not write the report to standard output"]
    lines = [line for run in runs for line in failure_lines(run, run.plugin, args.notes)]
    write(sys.stderr.buffer, "".join(line + "\n" for line in lines).encode("utf-8"))
    return status


def run_main():
    name = os.environ.get("VRK_COMMAND_NAME") or "vrk-inspect"
    try:
        status = main(sys.argv[1:], name)
    except (Refusal, UsageError) as e:
        usage = isinstance(e, UsageError)
        status = EXIT["usage_error"] if usage else EXIT["not_run"]
        try:
            write(sys.stderr, f"{name}: {one_line(str(e))}" + (f" (see {name} --help)" if usage else "") + "\n")
        except OSError:
            pass
    except SystemExit as e:   # argparse, after --help
        status = e.code if isinstance(e.code, int) else EXIT["usage_error"]
    except OSError:           # --help could not be written
        status = EXIT["report_unwritten"]
        try:
            write(sys.stderr, f"{name}: could not write the help to standard output\n")
        except OSError:
            pass
    # Nothing is left to flush: a closed standard output must not turn into another exit code.
    os._exit(status)


if __name__ == "__main__":
    run_main()
