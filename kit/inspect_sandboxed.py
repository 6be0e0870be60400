#!/usr/bin/python3 -Es
"""Runs plugin-inspect.exe under Wine on each plugin named, each run in a sandbox of its own, and
alone writes the caller's standard output and standard error.

kit/bin/vrk-inspect, script/inspect, vrk-docs, script/docs, the inspections of `--diff` and the
CTest inspection of vrk_add_plugin_inspection all run plugins through this program.

Each plugin is inspected in a sandbox of its own (bubblewrap): namespaces of its own, no
capabilities, an unprivileged id, a system-call filter, and bounds on its scratch space, files,
memory, processes and time (--print-sandbox lists them all; where no cgroup can be had, a
sandbox's memory is bounded per process and by its number of processes, not as one total). It can
reach its own report, its own bounded scratch space, and read-only the system files the policy
lists: nothing of the caller's but the files named (the plugin, its notes file and the plugins
beside it that the notes' uses lines name). A plugin written to deceive can still forge its own
report, since it runs in plugin-inspect's worker, but it cannot reach another plugin's run, the
caller, this program or any other file. --no-sandbox runs plugin-inspect directly under Wine,
where a plugin can reach all of those: use it only for plugins you trust.

What each sandbox is made of is one table, sandbox_policy.py (`--print-sandbox` prints it); how a
finished run is judged is one pure function, run_verdict.py. The system-call filter is
syscall_filter.py's.
"""
import argparse
import concurrent.futures
import ctypes
import json
import os
import re
import selectors
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import fields

import sandbox_cgroup
import sandbox_policy
import syscall_filter
from command_line import HelpFormatter
from one_line import one_line
from run_verdict import EXIT, Ending, Limits, verdict
from sandbox_policy import Bounds, DirectPolicy, RunFiles, SandboxPolicy

SIGNAL_EXITS = {signal.SIGINT: 130, signal.SIGTERM: 143, signal.SIGHUP: 129}

# What a run may print: plugin-inspect refuses a report over 64 MiB, whose JSON text can be larger.
# Each run's output waits in a temporary file (in memory up to SPOOLED_BYTES), so that the runner's
# memory stays small whatever the number of runs at once; the reports are read one at a time.
STDOUT_LIMIT = 256 << 20
SPOOLED_BYTES = 1 << 20
STDERR_LIMIT = 64 << 10
STDERR_LINES = 200
# Files are copied into each sandbox: past plugin-inspect's own bounds (MaxNotesBytes in
# tools/plugin-inspect/notes.h, the plugin's in pe_file.cpp) a file is refused here, in its words.
NOTES_LIMIT = 16 << 20
PLUGIN_LIMIT = 256 << 20
# What a run is allowed beyond plugin-inspect's own time-out: Wine's start, and the worker's end.
WALL_CLOCK_MARGIN_S = 20
DEFAULT_TIMEOUT_MS = 10000
MAX_TIMEOUT_MS = 3600000

HERE = os.path.dirname(os.path.abspath(__file__))
LIB_SH = os.path.join(HERE, "lib.sh")
BASH = "/bin/bash"
PYTHON = [sys.executable, "-E", "-s", "-B"]
PREFIX_MARKER = ".prepared-2"   # VRK_WINE_PREFIX_MARKER in lib.sh
PR_SET_CHILD_SUBREAPER = 36
# Each sandbox's cgroup is named CGROUP_PREFIX-PID-N, PID this program's.
CGROUP_PREFIX = "vrk-inspect"

# What a report can be trusted for and what a plugin can reach: said once, here. The guide, the
# READMEs, the launchers' headers and this file's docstring quote it word for word, and a test
# (tests/kit/inspect_sandboxed_promise_test.py) holds each of them to it.
PROMISE = ("Each plugin is inspected in a sandbox of its own (bubblewrap): namespaces of its own, no "
           "capabilities, an unprivileged id, a system-call filter, and bounds on its scratch space, files, "
           "memory, processes and time (--print-sandbox lists them all; " + sandbox_policy.MISSING_BOUND + "). "
           "It can reach its own report, its own bounded scratch space, and read-only the system files the "
           "policy lists: nothing of the caller's but the files named (the plugin, its notes file and the "
           "plugins beside it that the notes' uses lines name). A plugin written to deceive can still forge "
           "its own report, since it runs in plugin-inspect's worker, but it cannot reach another plugin's "
           "run, the caller, this program or any other file. --no-sandbox runs plugin-inspect directly under "
           "Wine, where a plugin can reach all of those: use it only for plugins you trust.")

# The environment variables this program reads; nothing else of the environment changes what it runs.
VARIABLES = ("VRK_WINEPREFIX (the Wine prefix; default: $XDG_CACHE_HOME/vrk-plugin-kit/wineprefix, or "
             "$HOME/.cache/... where XDG_CACHE_HOME is unset), WINEPREFIX (the prefix of a project's tests, in "
             "its CTest inspection), VRK_COMMAND_NAME (the name its messages go by), TMPDIR (where outputs wait while "
             "the runs go on)")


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

def uses_plugins(notes):
    """The plugins a notes file's uses lines name (`uses "TYPE" from PLUGIN`), in order, once each."""
    found = []
    with open(notes, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith('uses "') and '" from ' in line[6:]:
                plugin = line[6:].split('" from ', 1)[1]
                if plugin and "/" not in plugin and plugin not in found:
                    found.append(plugin)
    return found


def size_of(path):
    try:
        return os.stat(path).st_size if os.path.isfile(path) else 0
    except OSError:
        return 0


def oversized(files, seen_as):
    """(exit code, lines) for a plugin or notes file too large to copy into a sandbox, as
    plugin-inspect refuses it (the notes named as plugin-inspect would see them); None where both fit."""
    plugin, notes = files.plugin, files.notes
    if notes and size_of(notes) > NOTES_LIMIT:
        return EXIT["notes_refused"], [f"{seen_as(files, notes)} is larger than the "
                                       f"{NOTES_LIMIT >> 20} MiB a notes file may be"]
    if plugin and size_of(plugin) > PLUGIN_LIMIT:
        return EXIT["not_loadable"], [f"not a PE32 DLL (larger than {PLUGIN_LIMIT >> 20} MiB)"]
    return None


def run_files(exe, plugin, notes):
    """What a run sees of the caller's files: plugin-inspect, the plugin, its notes, and each plugin
    the notes' uses lines name that lies beside it."""
    beside = ()
    if plugin and notes:
        folder = os.path.dirname(plugin)
        beside = tuple(path for path in (os.path.join(folder, name + ".dll") for name in uses_plugins(notes))
                       if os.path.isfile(path) and path != plugin and size_of(path) <= PLUGIN_LIMIT)
    return RunFiles(exe, plugin, notes, beside)


# ---- One run --------------------------------------------------------------------------------------

class Run:
    """What one plugin-inspect run gave: its exit code, its output (a file), its lines on standard
    error; `inside` maps the paths plugin-inspect saw to the caller's."""

    def __init__(self, plugin):
        self.plugin = plugin
        self.code = None
        self.stdout = tempfile.SpooledTemporaryFile(SPOOLED_BYTES)
        self.printed = 0
        self.lines = []
        self.inside = {}

    def output(self):
        self.stdout.seek(0)
        return self.stdout.read()

    def fail(self, code, lines):
        self.code, self.lines = code, lines
        self.stdout.seek(0)
        self.stdout.truncate()
        self.printed = 0


class Runner:
    def __init__(self, exe, prefix, policy, limits):
        self.exe, self.prefix, self.policy, self.limits = exe, prefix, policy, limits
        self.live = set()
        self.lock = threading.Lock()
        # One run at a time opens its files and starts: each run hands bwrap a descriptor per file.
        self.starting = threading.Lock()
        self.stopping = False
        self.count = 0
        self.cgroups = []   # removed once every process of the call has ended

    def start(self, options, files, cgroup):
        """The run's process, started with the descriptors its launch names, then closed here."""
        with self.starting:
            launch = self.policy.launch(files, self.prefix, options, cgroup)
            try:
                return subprocess.Popen(launch.argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, start_new_session=True, **launch.start_options())
            finally:
                for fd in launch.fds:
                    os.close(fd)

    def run(self, options, plugin, notes, seconds):
        result = Run(plugin)
        files = run_files(self.exe, plugin, notes)
        result.inside = {self.policy.seen_as(files, p): p for p in
                         ([plugin] if plugin else []) + ([notes] if notes else []) + list(files.beside)}

        def arguments(path_of):
            return options(path_of) + (["--", path_of(plugin)] if plugin else [])
        refused = oversized(files, self.policy.seen_as)
        if refused:
            result.fail(*refused)
            return result
        with self.lock:
            self.count += 1
            cgroup = self.policy.cgroup(f"{CGROUP_PREFIX}-{os.getpid()}-{self.count}")
        try:
            return self.run_in(result, arguments, files, cgroup, seconds)
        finally:
            if cgroup:
                self.cgroups.append(cgroup)

    def run_in(self, result, arguments, files, cgroup, seconds):
        try:
            process = self.start(arguments, files, cgroup)
        except OSError as e:
            result.fail(EXIT["plugin_failed"], [f"cannot start plugin-inspect: {e.strerror}"])
            return result
        with self.lock:
            self.live.add(process)
            if self.stopping:
                self.kill(process)
        deadline = time.monotonic() + seconds
        try:
            how, stderr = self.read(process, deadline, result)
            if how == "exited":
                # The pipes close as the sandbox's processes end, a moment before bwrap itself: it
                # has until the run's deadline.
                try:
                    process.wait(timeout=max(0.1, deadline - time.monotonic()))
                except subprocess.TimeoutExpired:
                    how = "clock"
        finally:
            # Whatever the run started ends with it: the sandbox whole, or the run's session.
            self.kill(process)
            process.stdout.close()
            process.stderr.close()
            process.wait()
            with self.lock:
                self.live.discard(process)
        lines = stderr.decode("utf-8", "replace").split("\n")[:STDERR_LINES]
        ending = Ending(how, process.returncode, result.printed > 0,
                        [line.rstrip("\r") for line in lines if line.strip()], result.plugin is not None,
                        self.policy.sandboxed, bool(cgroup and cgroup.out_of_memory()))
        code, lines = verdict(ending, self.limits)
        if (code, lines) != (process.returncode, ending.lines):
            result.fail(code, lines)
        else:
            result.code, result.lines = code, lines
        return result

    @staticmethod
    def read(process, deadline, result):
        """Both pipes until they close or the deadline, standard output into the run's file, each
        bounded: (how it ended, standard error)."""
        stderr, stderr_size = [], 0
        with selectors.DefaultSelector() as selector:
            for pipe in (process.stdout, process.stderr):
                selector.register(pipe, selectors.EVENT_READ)
            ended_at = None
            while selector.get_map():
                now = time.monotonic()
                if now >= deadline:
                    return "clock", b"".join(stderr)
                # Without a sandbox a Wine program of the run may keep a pipe open after it ended.
                if ended_at is None and os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT):
                    ended_at = now
                if ended_at is not None and now - ended_at > 2:
                    break
                for key, _ in selector.select(min(deadline - now, 0.2)):
                    data = os.read(key.fd, 1 << 16)
                    if not data:
                        selector.unregister(key.fileobj)
                    elif key.fileobj is process.stdout:
                        result.printed += len(data)
                        if result.printed > STDOUT_LIMIT:
                            return "too much", b"".join(stderr)
                        result.stdout.write(data)
                    elif stderr_size < STDERR_LIMIT:
                        stderr.append(data[:STDERR_LIMIT - stderr_size])   # beyond its bound, dropped
                        stderr_size += len(stderr[-1])
        return "exited", b"".join(stderr)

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
    return subprocess.run([BASH, "-c", 'source "$1"; shift; "$@"', "bash", LIB_SH, function, *args],
                          stdin=subprocess.DEVNULL, stdout=sys.stderr.fileno(),
                          env=sandbox_policy.direct_environment(args[0] if args else "")).returncode


def prepare_prefix(prefix):
    if not os.path.isfile(os.path.join(prefix, PREFIX_MARKER)):
        if lib_sh("vrk_prepare_wine", prefix) != 0 or not os.path.isfile(os.path.join(prefix, PREFIX_MARKER)):
            raise Refusal(f"could not prepare the Wine prefix {prefix}")


def make_policy(no_sandbox, bounds):
    """The policy of a call: the sandbox's (with its system-call filter) or the direct one."""
    if no_sandbox:
        return DirectPolicy(bounds)
    if not os.path.exists(sandbox_policy.BWRAP):
        raise Refusal(f"bwrap is not installed at {sandbox_policy.BWRAP} (Debian's bubblewrap installs it)")
    try:
        program = syscall_filter.filter_program()
    except syscall_filter.FilterUnavailable as e:
        raise Refusal(f"no system-call filter: {one_line(str(e))}")
    return SandboxPolicy(bounds, program)


def read_number(path):
    try:
        with open(path) as f:
            return int(f.read().split()[0])
    except (OSError, IndexError, ValueError):
        return None


def chrooted():
    """Whether this program's root is not that of its mount namespace (a chroot), as /proc shows it:
    no mount at "/", or a process it descends from (the shell that ran chroot), in the same mount
    namespace, with another root; None where /proc cannot tell. A chroot entered by no process
    this one descends from in its mount namespace is not seen."""
    try:
        own, namespace = os.stat("/"), os.readlink("/proc/self/ns/mnt")
        with open("/proc/self/mountinfo") as f:
            if "/" not in [line.split()[4] for line in f if len(line.split()) > 4]:
                return True
    except OSError:
        return None
    pid, seen = os.getppid(), set()
    while pid > 0 and pid not in seen:
        seen.add(pid)
        try:
            if os.readlink(f"/proc/{pid}/ns/mnt") == namespace:
                root = os.stat(f"/proc/{pid}/root/")
                if (root.st_dev, root.st_ino) != (own.st_dev, own.st_ino):
                    return True
            with open(f"/proc/{pid}/stat") as f:
                pid = int(f.read().rpartition(")")[2].split()[1])
        except (OSError, IndexError, ValueError):
            break
    return False


def namespace_facts():
    """What this machine shows of why the kernel would refuse a sandbox its namespaces."""
    try:
        with open("/proc/self/uid_map") as f:
            user_namespace = f.read().split() != ["0", "0", "4294967295"]
    except OSError:
        user_namespace = None
    try:
        with open("/proc/self/status") as f:
            seccomp = any(line.split()[1:2] != ["0"] for line in f if line.startswith("Seccomp:"))
    except OSError:
        seccomp = None
    return {"chroot": chrooted(), "root": os.geteuid() == 0, "user_namespace": user_namespace, "seccomp": seccomp,
            "max_user_namespaces": read_number("/proc/sys/user/max_user_namespaces"),
            "unprivileged_userns_clone": read_number("/proc/sys/kernel/unprivileged_userns_clone"),
            "apparmor_restrict": read_number("/proc/sys/kernel/apparmor_restrict_unprivileged_userns")}


def namespace_cause(facts):
    """Why the kernel refuses namespaces here, from namespace_facts(), in words; None where
    nothing seen explains it."""
    causes = []
    if facts.get("chroot"):
        causes.append("this program runs in a chroot (its root is not its mount namespace's), where the kernel "
                      "makes no namespaces")
    if facts.get("max_user_namespaces") == 0:
        causes.append("user.max_user_namespaces is 0" + (" in this program's user namespace (a container's setting)"
                                                         if facts.get("user_namespace") else " (sysctl)"))
    if not facts.get("root") and facts.get("unprivileged_userns_clone") == 0:
        causes.append("kernel.unprivileged_userns_clone is 0 (sysctl): the kernel makes namespaces for root only")
    if not facts.get("root") and facts.get("apparmor_restrict") == 1:
        causes.append("kernel.apparmor_restrict_unprivileged_userns is 1 (sysctl): AppArmor denies namespaces to "
                      "programs without a profile of their own")
    if not causes and (facts.get("user_namespace") or facts.get("seccomp")):
        how = [what for what, seen in (("a user namespace of its own", facts.get("user_namespace")),
                                       ("a system-call filter set on it", facts.get("seccomp"))) if seen]
        causes.append(f"this program runs in a container ({' and '.join(how)}), which refuses it namespaces")
    return "; ".join(causes) or None


def sandbox_refusal(bounds):
    """Why no sandbox of the whole policy can be made here (bwrap or the filter missing, the kernel
    refusing a namespace, a bound that cannot be set), in one line; None where one can."""
    try:
        policy = make_policy(False, bounds)
        launch = policy.launch_inside(RunFiles(None), None, ["/usr/bin/true"])
    except Refusal as e:
        return str(e)
    try:
        done = subprocess.run(launch.argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              **launch.start_options())
    except OSError as e:
        return f"bwrap could not be started ({e.strerror})"
    finally:
        for fd in launch.fds:
            os.close(fd)
    said = done.stderr.decode("utf-8", "replace").strip().splitlines()
    if done.returncode == 0:
        return None
    # What bwrap says (a sysctl to set, say) may not be the cause here: what the machine shows comes first.
    cause = namespace_cause(namespace_facts())
    if cause:
        return f"the kernel refused the sandbox its namespaces: {cause}"
    return "the kernel refused the sandbox" + (f" ({one_line(said[0])})" if said else f" (exit {done.returncode})")


def check_sandbox(bounds):
    """Refuses, in one line, where no sandbox can be made."""
    why = sandbox_refusal(bounds)
    if why:
        raise Refusal(why + ": run with --no-sandbox to inspect without a sandbox, trusting every plugin named")


def probe_sandbox():
    """--probe-sandbox: 0 where a sandbox of the whole policy can be made here, else 1 with the
    reason on one line."""
    why = sandbox_refusal(Bounds())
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


def end_descendants():
    """Every process left below this one ends and is reaped: this process is their reaper
    (PR_SET_CHILD_SUBREAPER), so a program that left its parent, process group or session (or a
    sandbox's first process, once bwrap is gone) is still found."""
    for _ in range(100):
        left = descendants()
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
        if not left:
            break
        time.sleep(0.02)


class WineSession:
    """Without a sandbox: one Wine server for the call, started here with its output away from
    ours, and the session ended on every way out if it was started here."""

    def __init__(self, prefix):
        self.prefix, self.owned = prefix, False

    def start(self):
        quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL,
                 "env": sandbox_policy.direct_environment(self.prefix)}
        self.owned = subprocess.run([sandbox_policy.WINESERVER, "-p"], **quiet).returncode == 0
        subprocess.run([sandbox_policy.WINE, "cmd", "/c", "exit"], **quiet)

    def end(self):
        if self.owned:
            self.owned = False
            lib_sh("vrk_end_wine_session", self.prefix)


# ---- The call -------------------------------------------------------------------------------------

FORMATS = ("--text", "--json", "--summary")
# Refused here, before any plugin runs: a plugin's pages are vrk-docs'.
MARKDOWN_GONE = "--markdown is gone: vrk-docs [--notes FILE] PLUGIN.dll OUTDIR writes a plugin's pages"


def make_parser(name):
    defaults = Bounds()
    parser = Parser(
        prog=name, allow_abbrev=False, formatter_class=HelpFormatter,
        usage=f"{name} [--text | --json | --summary] [--notes FILE] [--timeout-ms N] [BOUND N]...\n"
              f"       {' ' * len(name)} [--no-sandbox] [--] PLUGIN.dll...\n"
              f"       {name} [--no-sandbox] --diff [--old-notes FILE] [--new-notes FILE] OLD NEW [--json]\n"
              f"       {name} [--no-sandbox] --upgrade-report FILE | --report-schema | --version\n"
              f"       {name} --probe-sandbox | --print-sandbox [BOUND N]... [--no-sandbox]",
        description="Runs the kit's plugin-inspect under Wine on each plugin named and prints one report per "
                    "plugin, in the order named. " + PROMISE,
        epilog="The exit status is the highest of plugin-inspect's codes over the plugins "
               "(docs/plugin-inspect-exit-codes.md in the kit lists them: 0 every plugin is sound, 3 not a loadable "
               "DLL, 7 records that do not hold together, 8 notes that do not fit; a run ended by one of its bounds "
               "is 5, with a line naming the bound); 1 when nothing "
               "could be run (no sandbox, no Wine prefix), 2 for a command line it cannot follow, 128 + N on signal "
               "N. An operand that starts with '-' must follow '--'. --probe-sandbox alone exits 0 where a sandbox "
               "of the whole policy can be made here, else 1 with the reason on one line; --print-sandbox prints "
               f"the policy. A notes file over {NOTES_LIMIT >> 20} MiB is refused (8), as plugin-inspect refuses it. "
               f"Environment: {VARIABLES}.")
    group = parser.add_mutually_exclusive_group()
    for option in FORMATS:
        group.add_argument(option, dest="format", action="store_const", const=option)
    parser.add_argument("--markdown", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--notes", metavar="FILE", help="the plugin's notes file (docs/notes-format.md in the kit); "
                        "it describes one plugin, so it takes one plugin")
    parser.add_argument("--timeout-ms", metavar="N", type=int, default=DEFAULT_TIMEOUT_MS,
                        help=f"how long each plugin's loading and start-up may take (default {DEFAULT_TIMEOUT_MS})")
    for f in fields(Bounds):
        default = getattr(defaults, f.name)
        parser.add_argument(Bounds.option(f.name), dest=f.name, metavar="N", type=int, default=default,
                            help=f"{sandbox_policy.BOUND_WORDS[f.name]} (default {default})")
    parser.add_argument("--version", action="store_true", help="plugin-inspect's version")
    parser.add_argument("--report-schema", action="store_true", help="the fields of the --json report, as JSON")
    parser.add_argument("--upgrade-report", metavar="FILE",
                        help="print a --json report of an earlier plugin-inspect with the fields of this one's "
                             "format (the report is read in a sandbox as a plugin is; no plugin is run)")
    parser.add_argument("--print-sandbox", action="store_true",
                        help="print the sandbox's policy, with the bounds given")
    # Both are read before the rest of the line (main): here for the help, and to refuse them elsewhere.
    parser.add_argument("--probe-sandbox", action="store_true",
                        help="alone: exit 0 where a sandbox can be made here, else 1 with the reason")
    parser.add_argument("--diff", action="store_true",
                        help="OLD NEW [--json]: compare two versions of a plugin (each a DLL or a --json report) "
                             "with the kit's plugin-diff")
    for side in ("old", "new"):
        parser.add_argument(f"--{side}-notes", metavar="FILE",
                            help=f"with --diff: the notes file of {side.upper()}, a DLL, to compare what each "
                                 "function does on Windows as well")
    parser.add_argument("--no-sandbox", action="store_true",
                        help="run plugin-inspect directly under Wine, without a sandbox: for trusted plugins only")
    parser.add_argument("--bare", action="store_true", help=argparse.SUPPRESS)  # one plugin, as plugin-inspect prints
    parser.add_argument("--kit", metavar="DIR", help=argparse.SUPPRESS)
    parser.add_argument("--exe", metavar="FILE", help=argparse.SUPPRESS)
    parser.add_argument("--prefix", metavar="DIR", help=argparse.SUPPRESS)
    # The prefix that WINEPREFIX names, where the tests of a project run (its CTest inspection).
    parser.add_argument("--test-prefix", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("plugins", metavar="PLUGIN.dll", nargs="*", help="the plugins, one report each, in this order")
    return parser


def plugin_inspect_options(args, notes):
    """plugin-inspect's arguments but the plugin, as a function of how it reaches a file."""
    def options(path_of):
        return ([args.format] if args.format else []) + (["--notes", path_of(notes)] if notes else []) + \
            [f"--timeout-ms={args.timeout_ms}"]
    return options


def shown_names(plugins):
    """Each plugin as shown in a summary line: its file name, or its path where two share a name."""
    names = [os.path.basename(p) for p in plugins]
    return [p if names.count(n) > 1 else n for p, n in zip(plugins, names)]


# A --summary line after the plugin's name: its size, then what it registered. plugin-inspect pads
# the name and the size to at least these widths, in characters.
SUMMARY_TAIL = re.compile(r" +([0-9]+ bytes) +([^\n]*)\n?")
SUMMARY_WIDTHS = (28, 12)


def aligned_summaries(texts, names):
    """The --summary lines of a call (each run's output, the plugin's file name first), each with
    the name shown for it, re-padded so that the size and what follows it line up over the call:
    each column as wide as its widest entry, and never narrower than plugin-inspect makes it. An
    output that is no summary line (a failed run's, empty) is kept as it is."""
    rows = []
    for text, name in zip(texts, names):
        line = text.decode("utf-8", "replace")
        found = SUMMARY_TAIL.fullmatch(line, len(name[1])) if line.startswith(name[1]) else None
        rows.append((one_line(name[0]),) + found.groups() if found else text)
    columns = [max([width] + [len(row[i]) for row in rows if isinstance(row, tuple)])
               for i, width in enumerate(SUMMARY_WIDTHS)]
    return [f"{row[0]:<{columns[0]}} {row[1]:<{columns[1]}}  {row[2]}\n".encode("utf-8")
            if isinstance(row, tuple) else row for row in rows]


def failure_lines(run):
    """plugin-inspect's lines about a plugin, each under the path the caller gave, every path it
    saw inside as the caller named it."""
    if run.code == 0:
        return []
    lines = []
    for line in run.lines:
        for inside, given in run.inside.items():
            own = f"plugin-inspect: {inside}: "
            line = line[len(own):] if line.startswith(own) else line.replace(inside, given)
        line = one_line(line)
        lines.append(f"plugin-inspect: {one_line(run.plugin)}: {line}" if run.plugin else line)
    return lines


def report_text(run):
    """The run's output, with the plugin's own file name where the sandbox showed it another."""
    text = run.output()
    if run.plugin:
        shown = sandbox_policy.inside_name(os.path.basename(run.plugin)).encode("utf-8")
        real = os.path.basename(run.plugin).encode("utf-8")
        if shown != real:
            text = text.replace(json.dumps(shown.decode(), ensure_ascii=False).encode(),
                                json.dumps(real.decode(), ensure_ascii=False).encode(), 1) \
                if text.startswith(b"{") else (real + text[len(shown):] if text.startswith(shown) else text)
    return text


def document_parts(runs):
    """The --json document of the call, a part at a time: one report in memory at a time."""
    yield b'{\n  "plugins": [\n'
    for i, run in enumerate(runs):
        text = report_text(run)
        try:
            report = json.loads(text.decode("utf-8")) if text else None
        except ValueError:
            report = None
        del text
        lines = failure_lines(run)
        entry = {"file": run.plugin, "exitCode": run.code, "report": report,
                 "error": lines[0] if lines else None, "errors": lines}
        body = json.dumps(entry, indent=2, ensure_ascii=False)
        del report, entry
        yield ("    " + body.replace("\n", "\n    ") + ("," if i + 1 < len(runs) else "") + "\n").encode("utf-8")
    yield b"  ]\n}\n"


def output_parts(args, runs):
    """What the caller's standard output gets, as parts of bytes."""
    if args.upgrade_report:
        yield runs[0].output()
        return
    if args.bare or alone(args):
        yield report_text(runs[0])
        return
    if args.format == "--json":
        yield from document_parts(runs)
        return
    if args.format == "--summary":
        names = zip(shown_names(args.plugins), (os.path.basename(run.plugin) for run in runs))
        yield from aligned_summaries([report_text(run) for run in runs], list(names))
        return
    for i, run in enumerate(runs):
        yield (("\n" if i else "") + f"==> {one_line(run.plugin)}\n").encode("utf-8")
        yield report_text(run).decode("utf-8", "replace").encode("utf-8")


def write(stream, data):
    stream.write(data)
    stream.flush()


def alone(args):
    """The options that run plugin-inspect once without a plugin: --version, --report-schema and
    --upgrade-report (whose report goes in as a plugin would)."""
    return args.version or args.report_schema or args.upgrade_report


def inspect_all(args, runner, seconds):
    if args.upgrade_report:
        report = os.path.abspath(args.upgrade_report)
        # plugin-inspect prints the upgraded report and ends before it reads further arguments.
        options, plugins = (lambda path_of: [f"--upgrade-report={path_of(report)}"]), [report]
    elif args.version or args.report_schema:
        word = "--version" if args.version else "--report-schema"
        options, plugins = (lambda path_of: [word]), [None]
    else:
        options = plugin_inspect_options(args, os.path.abspath(args.notes) if args.notes else None)
        plugins = [os.path.abspath(p) for p in args.plugins]
    notes = os.path.abspath(args.notes) if args.notes else None
    workers = max(1, min(len(plugins), os.cpu_count() or 4))
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        futures = [pool.submit(runner.run, options, p, notes, seconds) for p in plugins]
        # Waited for in short steps, so that a signal's handler runs at once.
        while not all(f.done() for f in futures):
            concurrent.futures.wait(futures, timeout=0.2)
        return [f.result() for f in futures]


def diff(argv, name):
    """--diff [--old-notes FILE] [--new-notes FILE] OLD NEW [--json]: the kit's plugin-diff, each DLL
    inspected by this program (with its notes file, when given); its messages go by this command's
    name."""
    inspect = PYTHON + [os.path.abspath(__file__), "--bare"]
    if "--no-sandbox" in argv:
        argv = [a for a in argv if a != "--no-sandbox"]
        inspect.append("--no-sandbox")
    command = PYTHON + [os.path.join(HERE, "plugin_diff.py"), "--inspect-command", shlex.join(inspect)] + argv
    environment = dict(os.environ, VRK_DIFF_COMMAND_NAME=f"{name} --diff")
    return subprocess.run(command, stdin=subprocess.DEVNULL, env=environment).returncode


def default_prefix(args):
    if args.prefix:
        return args.prefix
    if args.test_prefix:
        if not os.environ.get("WINEPREFIX"):
            raise Refusal("no WINEPREFIX: the tests' Wine prefix is not known")
        return os.environ["WINEPREFIX"]
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.environ.get("HOME", "/"), ".cache")
    return os.environ.get("VRK_WINEPREFIX") or os.path.join(cache, "vrk-plugin-kit", "wineprefix")


def check_arguments(parser, args):
    if args.probe_sandbox:
        parser.error("--probe-sandbox goes alone")
    if args.diff:
        parser.error("--diff comes first: --diff OLD NEW [--json]")
    if args.old_notes or args.new_notes:
        parser.error("--old-notes and --new-notes go with --diff: --diff --old-notes FILE --new-notes FILE OLD NEW")
    if alone(args) and (args.plugins or args.notes or args.format or
                        sum(map(bool, (args.version, args.report_schema, args.upgrade_report))) > 1):
        parser.error("--version, --report-schema and --upgrade-report each go alone: no plugin, notes or format")
    if not args.plugins and not alone(args):
        parser.error("no plugin named")
    if args.notes and len(args.plugins) != 1:
        parser.error("--notes describes one plugin: name one plugin with it")
    if not 1 <= args.timeout_ms <= MAX_TIMEOUT_MS:
        parser.error(f"--timeout-ms takes 1 to {MAX_TIMEOUT_MS}")
    if args.bare and len(args.plugins) > 1:
        parser.error("--bare takes one plugin")
    for f in fields(Bounds):
        if getattr(args, f.name) < 1:
            parser.error(f"{Bounds.option(f.name)} takes a number from 1")


def main(argv, name):
    if argv[:1] == ["--diff"] or argv[:2] == ["--no-sandbox", "--diff"]:
        return diff(argv[:argv.index("--diff")] + argv[argv.index("--diff") + 1:], name)
    if argv == ["--probe-sandbox"]:
        return probe_sandbox()
    parser = make_parser(name)
    # Whatever follows "--" is a plugin, even if it starts with "-".
    operands = argv[argv.index("--") + 1:] if "--" in argv else []
    args = parser.parse_intermixed_args(argv[:len(argv) - len(operands) - 1] if "--" in argv else argv)
    if args.markdown:
        parser.error(MARKDOWN_GONE)
    bounds = Bounds(**{f.name: getattr(args, f.name) for f in fields(Bounds)})
    if args.print_sandbox:
        policy = DirectPolicy(bounds) if args.no_sandbox else SandboxPolicy(bounds)
        write(sys.stdout, "".join(line + "\n" for line in policy.describe() + filter_lines(args.no_sandbox)))
        return EXIT["printed"]
    args.plugins += operands
    check_arguments(parser, args)
    # Each path as the caller wrote it, for the report and the lines, by the full path it names.
    given = {os.path.abspath(path): path for path in args.plugins + [f for f in (args.notes, args.upgrade_report) if f]}
    kit = args.kit or os.path.dirname(os.path.dirname(HERE))
    exe = os.path.abspath(args.exe or os.path.join(kit, "bin", "plugin-inspect.exe"))
    prefix = os.path.abspath(default_prefix(args))
    if not os.path.isfile(exe):
        raise Refusal(f"no plugin-inspect.exe at {exe}")
    policy = make_policy(args.no_sandbox, bounds)
    if policy.sandboxed:
        check_sandbox(bounds)
    prepare_prefix(prefix)
    seconds = args.timeout_ms // 1000 + WALL_CLOCK_MARGIN_S
    limits = Limits(seconds, STDOUT_LIMIT >> 20, bounds.cpu_seconds, bounds.file_mib, bounds.sandbox_memory_mib)
    if policy.sandboxed:
        sandbox_cgroup.remove_stale(CGROUP_PREFIX)
    runner = Runner(exe, prefix, policy, limits)
    session = WineSession(prefix)
    ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    ending = []

    def interrupted(signum, frame):
        # The call ends once, however many signals come: Python runs a handler for a second signal
        # inside the first one's, which may hold the runner's lock (a terminal's Ctrl-C and a
        # launcher passing it on both reach this program).
        if ending:
            return
        ending.append(signum)
        runner.stop()
        session.end()
        end_descendants()
        os._exit(SIGNAL_EXITS[signum])

    for signum in SIGNAL_EXITS:
        signal.signal(signum, interrupted)
    try:
        if not policy.sandboxed:
            session.start()
        runs = inspect_all(args, runner, seconds)
    finally:
        session.end()
        end_descendants()
        for cgroup in runner.cgroups:
            cgroup.remove()
    for signum in SIGNAL_EXITS:
        signal.signal(signum, signal.SIG_IGN)
    for run in runs:
        run.plugin = given.get(run.plugin, run.plugin)
        run.inside = {inside: given.get(path, path) for inside, path in run.inside.items()}
    status = max(run.code for run in runs)
    try:
        for part in output_parts(args, runs):
            write(sys.stdout.buffer, part)
    except OSError:
        status = max(status, EXIT["report_unwritten"])
        runs.append(Run(None))
        runs[-1].code = EXIT["report_unwritten"]
        runs[-1].lines = [f"{name}: could not write the report to standard output"]
    lines = [line for run in runs for line in failure_lines(run)]
    write(sys.stderr.buffer, "".join(line + "\n" for line in lines).encode("utf-8"))
    return status


def filter_lines(no_sandbox):
    if no_sandbox:
        return []
    missing = syscall_filter.filter_refusal()
    return ["  system calls (x86-64 and i386 tables):"] + ["    " + line for line in syscall_filter.policy_lines()] + \
        ([f"  no system-call filter here: {missing}"] if missing else [])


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
