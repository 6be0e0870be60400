"""The verdict on one finished run of plugin-inspect: its exit code and its lines, from how it
ended. A pure function of what the runner saw, so that every line it can give is tested from a
table (tests/kit/run_verdict_test.py)."""
import signal
from dataclasses import dataclass, field

# plugin-inspect's exit codes (tools/plugin-inspect/exit_code.h), by name.
EXIT = {
    "printed": 0,
    "not_run": 1,             # the runner's own: no sandbox, no Wine prefix, nothing run
    "usage_error": 2,
    "not_loadable": 3,
    "no_entry_point": 4,
    "plugin_failed": 5,
    "timed_out": 6,
    "records_inconsistent": 7,
    "notes_refused": 8,
    "report_unwritten": 9,
    "report_refused": 10,     # --upgrade-report: no report, or one of a newer format
}
PLUGIN_INSPECT_CODES = frozenset(code for name, code in EXIT.items() if name != "not_run")


@dataclass
class Ending:
    """How a run ended, as the runner saw it.

    how: "exited" (its pipes closed and it ended), "clock" (ended by the runner's clock), "too much"
    (ended for printing past its bound); status: the return code of the process the runner started
    (negative for a signal; in a sandbox, bubblewrap's, which gives 128 + N for a program inside
    ended by signal N); printed: whether anything reached standard output; lines: its lines on
    standard error; plugin: whether a plugin was named (not --version)."""
    how: str
    status: int = None
    printed: bool = False
    lines: list = field(default_factory=list)
    plugin: bool = True
    sandboxed: bool = True
    out_of_memory: bool = False   # its cgroup saw a process ended for the memory bound


@dataclass
class Limits:
    """The bounds a line may name."""
    seconds: int
    output_mib: int
    cpu_seconds: int
    file_mib: int
    sandbox_memory_mib: int = 0


def ended_by_signal(ending):
    """The signal that ended plugin-inspect, or None."""
    if ending.status is None:
        return None
    if ending.status < 0:
        return -ending.status
    if ending.sandboxed and ending.status > 128:
        return ending.status - 128
    return None


def verdict(ending, limits):
    """(exit code, lines) of a finished run."""
    failed = EXIT["plugin_failed"]
    if ending.how == "clock":
        return EXIT["timed_out"], [f"did not end within {limits.seconds} s (its time-out and a margin); "
                                   "it was ended, with every process it started"]
    if ending.how == "too much":
        return failed, [f"printed more than {limits.output_mib} MiB, more than plugin-inspect ever prints; "
                        "it was ended"]
    lines, status = ending.lines, ending.status
    if ending.sandboxed and status == 1 and lines[:1] and lines[0].startswith("bwrap: "):
        return EXIT["not_run"], [f"the sandbox could not be made ({lines[0]})"]
    signum = ended_by_signal(ending)
    if signum == signal.SIGKILL and ending.out_of_memory:
        return failed, [f"used more than its {limits.sandbox_memory_mib} MiB of memory (--sandbox-memory-mib); "
                        "it was ended"]
    if signum == signal.SIGXCPU:
        return failed, [f"used more than its {limits.cpu_seconds} s of processor time (--cpu-seconds); it was ended"]
    if signum == signal.SIGXFSZ:
        return failed, [f"wrote a file past its {limits.file_mib} MiB (--file-mib); it was ended"]
    if signum is not None:
        return failed, [f"plugin-inspect was ended by signal {signum}"]
    if status not in PLUGIN_INSPECT_CODES:
        return failed, [f"plugin-inspect ended with exit code {status}, which it never gives (ended from outside?)"]
    if status == 0 and not ending.printed and ending.plugin:
        return failed, ["ended with exit code 0 but printed no report (ended from outside?)"]
    if status != 0 and not lines:
        return status, [f"plugin-inspect ended with exit code {status} without saying why (ended from outside?)"]
    return status, list(lines)
