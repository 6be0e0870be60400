"""The runner's verdict on a finished run, from a table: every line it can give, worded."""
import signal
import unittest

from run_verdict import Ending, Limits, verdict

LIMITS = Limits(seconds=30, output_mib=256, cpu_seconds=120, file_mib=64, sandbox_memory_mib=1024)
SAID = ["plugin-inspect: Z:\\plugin\\a.dll: start-up faulted"]

# (what the runner saw, the exit code, the lines)
CASES = [
    ("a report", Ending("exited", 0, printed=True), 0, []),
    ("--version prints without a plugin", Ending("exited", 0, printed=True, plugin=False), 0, []),
    ("plugin-inspect's own failure, with its line", Ending("exited", 5, lines=SAID), 5, SAID),
    ("records that do not hold together, the report printed too", Ending("exited", 7, printed=True, lines=SAID),
     7, SAID),
    ("the runner's clock", Ending("clock", None, printed=True, lines=SAID), 6,
     ["did not end within 30 s (its time-out and a margin); it was ended, with every process it started"]),
    ("printed past the bound", Ending("too much", None, printed=True), 5,
     ["printed more than 256 MiB, more than plugin-inspect ever prints; it was ended"]),
    ("bwrap could not make the sandbox", Ending("exited", 1, lines=["bwrap: Creating new namespace failed"]), 1,
     ["the sandbox could not be made (bwrap: Creating new namespace failed)"]),
    ("exit 1 is no code of plugin-inspect's: ended from outside", Ending("exited", 1, lines=SAID), 5,
     ["plugin-inspect ended with exit code 1, which it never gives (ended from outside?)"]),
    ("an exit code it never gives", Ending("exited", 42), 5,
     ["plugin-inspect ended with exit code 42, which it never gives (ended from outside?)"]),
    ("exit 0 and nothing printed", Ending("exited", 0), 5,
     ["ended with exit code 0 but printed no report (ended from outside?)"]),
    ("a failure without a line", Ending("exited", 3), 3,
     ["plugin-inspect ended with exit code 3 without saying why (ended from outside?)"]),
    ("a signal, in a sandbox (bwrap gives 128 + N)", Ending("exited", 128 + signal.SIGKILL, lines=SAID), 5,
     ["plugin-inspect was ended by signal 9"]),
    ("a signal, without a sandbox (a negative return code)", Ending("exited", -signal.SIGSEGV, sandboxed=False), 5,
     ["plugin-inspect was ended by signal 11"]),
    ("the processor time bound", Ending("exited", 128 + signal.SIGXCPU), 5,
     ["used more than its 120 s of processor time (--cpu-seconds); it was ended"]),
    ("the sandbox's memory bound: its cgroup ended a process",
     Ending("exited", 128 + signal.SIGKILL, out_of_memory=True), 5,
     ["used more than its 1024 MiB of memory (--sandbox-memory-mib); it was ended"]),
    ("a SIGKILL with no memory ended in the cgroup is a plain signal", Ending("exited", -signal.SIGKILL), 5,
     ["plugin-inspect was ended by signal 9"]),
    ("the file size bound", Ending("exited", -signal.SIGXFSZ, sandboxed=False), 5,
     ["wrote a file past its 64 MiB (--file-mib); it was ended"]),
    ("without a sandbox a code over 128 is no signal", Ending("exited", 137, sandboxed=False), 5,
     ["plugin-inspect ended with exit code 137, which it never gives (ended from outside?)"]),
    ("without a sandbox a line in bwrap's words is plugin-inspect's",
     Ending("exited", 1, lines=["bwrap: x"], sandboxed=False), 5,
     ["plugin-inspect ended with exit code 1, which it never gives (ended from outside?)"]),
]


class VerdictTest(unittest.TestCase):
    def test_each_ending(self):
        for name, ending, code, lines in CASES:
            with self.subTest(name):
                self.assertEqual(verdict(ending, LIMITS), (code, lines))


if __name__ == "__main__":
    unittest.main()
