"""The runner's reading of a run, with programs that stand in for plugin-inspect: its clock is kept
while the output is read, each pipe is bounded, and how a run ended reaches the verdict."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import inspect_sandboxed
from run_verdict import Limits
from sandbox_policy import Launch, RunFiles


class StandIn:
    """A policy whose run is a shell command instead of plugin-inspect under Wine."""
    sandboxed = False

    def __init__(self, script):
        self.script = script

    def launch(self, files, prefix, options, cgroup=None):
        return Launch(["/bin/sh", "-c", self.script], [], {"PATH": "/usr/bin:/bin"})

    def cgroup(self, name):
        return None

    @staticmethod
    def seen_as(files, path):
        return path


def run(script, seconds=60):
    runner = inspect_sandboxed.Runner(None, None, StandIn(script), Limits(seconds, 1, 120, 64))
    started = time.monotonic()
    result = runner.run(lambda path_of: [], "/plugin.dll", None, seconds)
    return result, time.monotonic() - started


class ReadingTest(unittest.TestCase):
    def setUp(self):
        self.saved = inspect_sandboxed.STDOUT_LIMIT, inspect_sandboxed.STDERR_LIMIT
        inspect_sandboxed.STDOUT_LIMIT, inspect_sandboxed.STDERR_LIMIT = 1 << 20, 4096

    def tearDown(self):
        inspect_sandboxed.STDOUT_LIMIT, inspect_sandboxed.STDERR_LIMIT = self.saved

    def test_a_run_that_keeps_printing_ends_by_the_clock(self):
        # The clock is the subject: 2 s, where a clock not kept while reading would wait for ever.
        result, took = run("while :; do echo x; sleep 0.05; done", seconds=2)
        self.assertEqual(result.code, 6)
        self.assertIn("did not end within 2 s", result.lines[0])
        self.assertLess(took, 60)

    def test_output_past_its_bound_ends_the_run(self):
        result, _ = run("head -c 3000000 /dev/zero; exec sleep 60")
        self.assertEqual((result.code, result.lines[0][:22]), (5, "printed more than 1 Mi"))
        self.assertEqual(result.output(), b"")

    def test_standard_error_is_kept_to_its_bound(self):
        result, _ = run("head -c 100000 /dev/zero | tr '\\0' 'e' >&2; exit 5")
        self.assertEqual(result.code, 5)
        self.assertLessEqual(sum(len(line) for line in result.lines), 4096)

    def test_a_signal_is_said_as_one(self):
        result, _ = run("kill -SEGV $$")
        self.assertEqual((result.code, result.lines), (5, ["plugin-inspect was ended by signal 11"]))

    def test_a_report_and_its_code_are_kept(self):
        result, _ = run("echo report; echo 'plugin-inspect: /plugin.dll: said' >&2; exit 7")
        self.assertEqual((result.code, result.output(), result.lines),
                         (7, b"report\n", ["plugin-inspect: /plugin.dll: said"]))


def summary(name, size, tail="1 class, 0 extensions, 0 global methods"):
    """A --summary line as plugin-inspect pads it."""
    return f"{name:<28} {str(size) + ' bytes':<12}  {tail}\n".encode()


class SummaryTest(unittest.TestCase):
    def test_columns_line_up_over_the_plugins(self):
        # (the runs' outputs, the names shown for them (shown, file name)): every summary line's size
        # and tail start where the others' do, whatever the lengths of the names and the sizes.
        long_name = "A" * 40 + "Plugin.dll"
        cases = {
            "names within plugin-inspect's width": ([summary("A.dll", 5), summary("Bb.dll", 123456)],
                                                    [("A.dll",) * 2, ("Bb.dll",) * 2]),
            "a name past it": ([summary("Short.dll", 10), summary(long_name, 2)],
                               [("Short.dll",) * 2, (long_name,) * 2]),
            "a size past it": ([summary("A.dll", 10 ** 12), summary("B.dll", 1)], [("A.dll",) * 2, ("B.dll",) * 2]),
            "a path shown for a twin": ([summary("Menu.dll", 7), summary("Menu.dll", 7)],
                                        [("/one/Menu.dll", "Menu.dll"),
                                         ("/a/much/longer/path/to/the/Menu.dll", "Menu.dll")]),
            "non-ASCII names, by characters": ([summary("Zürich.dll", 7), summary("Ünïcødé.dll", 70)],
                                               [("Zürich.dll",) * 2, ("Ünïcødé.dll",) * 2]),
        }
        for case, (texts, names) in cases.items():
            with self.subTest(case):
                lines = [line.decode() for line in inspect_sandboxed.aligned_summaries(texts, names)]
                self.assertEqual([line.split()[0] for line in lines], [shown for shown, _ in names])
                sizes = {line.index(" bytes") - len(line.split()[1]) for line in lines}
                tails = {line.index("1 class") for line in lines}
                self.assertEqual((len(sizes), len(tails)), (1, 1), lines)
                # Never narrower than plugin-inspect's own columns, which one plugin alone keeps.
                self.assertGreaterEqual(sizes.pop(), 29)
                self.assertGreaterEqual(tails.pop(), 29 + 12 + 2)

    def test_one_plugin_keeps_plugin_inspects_line_and_a_failed_run_its_output(self):
        line = summary("Menu.dll", 4096)
        self.assertEqual(inspect_sandboxed.aligned_summaries([line, b""], [("Menu.dll",) * 2, ("Gone.dll",) * 2]),
                         [line, b""])


# A chroot of the system's own folders, in a mount namespace of its own, where the kit's runner
# probes the sandbox: $1 the chroot's folder, $2 the kit's Python. As from a shell, whose root the
# runner compares with its own.
IN_A_CHROOT = """
set -e
mount -t tmpfs tmpfs "$1"
for dir in usr etc proc dev tmp kit; do mkdir "$1/$dir"; done
for dir in usr etc proc dev tmp; do mount --rbind "/$dir" "$1/$dir"; done
mount --bind "$2" "$1/kit"
for link in bin lib lib64 sbin; do if [ -L "/$link" ]; then ln -s "$(readlink "/$link")" "$1/$link"; fi; done
chroot "$1" /usr/bin/python3 -E -s -B /kit/inspect_sandboxed.py --probe-sandbox
"""


class RefusedNamespacesTest(unittest.TestCase):
    def test_the_cause_is_what_the_machine_shows(self):
        # (what is seen, the cause said, or None to keep bwrap's own line)
        plain = {"chroot": False, "root": False, "user_namespace": False, "seccomp": False,
                 "max_user_namespaces": 1000, "unprivileged_userns_clone": 1, "apparmor_restrict": 0}
        cases = [
            ({}, None),
            ({"chroot": True, "root": True}, "runs in a chroot"),
            ({"chroot": True, "unprivileged_userns_clone": 0},
             "runs in a chroot (its root is not its mount namespace's), where the kernel makes no namespaces; "
             "kernel.unprivileged_userns_clone is 0"),
            ({"max_user_namespaces": 0}, "user.max_user_namespaces is 0 (sysctl)"),
            ({"max_user_namespaces": 0, "user_namespace": True},
             "user.max_user_namespaces is 0 in this program's user namespace (a container's setting)"),
            ({"unprivileged_userns_clone": 0}, "kernel.unprivileged_userns_clone is 0 (sysctl)"),
            ({"unprivileged_userns_clone": 0, "root": True}, None),    # root is not bound by it
            ({"apparmor_restrict": 1}, "kernel.apparmor_restrict_unprivileged_userns is 1"),
            ({"apparmor_restrict": 1, "root": True}, None),
            ({"user_namespace": True}, "runs in a container (a user namespace of its own)"),
            ({"seccomp": True, "root": True}, "runs in a container (a system-call filter set on it)"),
            ({"chroot": None, "user_namespace": None, "seccomp": None, "max_user_namespaces": None}, None),
        ]
        for seen, said in cases:
            with self.subTest(seen):
                cause = inspect_sandboxed.namespace_cause(dict(plain, **seen))
                if said is None:
                    self.assertIsNone(cause)
                else:
                    self.assertIn(said, cause or "")
                    self.assertNotIn("non-privileged", cause)

    def test_a_chroot_is_named_as_the_cause(self):
        kit = os.path.dirname(os.path.abspath(inspect_sandboxed.__file__))
        if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("chroot"):
            self.skipTest("a chroot needs root, unshare and chroot")
        outside = subprocess.run([sys.executable, "-E", "-s", "-B", os.path.join(kit, "inspect_sandboxed.py"),
                                  "--probe-sandbox"], capture_output=True, text=True)
        if outside.returncode != 0:
            self.skipTest(f"no sandbox here to begin with: {outside.stdout.strip()}")
        with tempfile.TemporaryDirectory() as folder:
            done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", IN_A_CHROOT, "sh",
                                   folder, kit], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout),
                         (1, "the kernel refused the sandbox its namespaces: this program runs in a chroot (its root "
                             "is not its mount namespace's), where the kernel makes no namespaces\n"), done.stderr)


class FilesTest(unittest.TestCase):
    def test_uses_lines_name_the_plugins_beside(self):
        folder = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"runner-test-{os.getpid()}")
        os.makedirs(folder)
        try:
            for name in ("Main.dll", "Shapes.dll", "Other.dll"):
                open(os.path.join(folder, name), "w").close()
            notes = os.path.join(folder, "Main.txt")
            with open(notes, "w") as f:
                f.write('version 6\nuses "ShapeVRK" from Shapes\nuses "LineVRK" from Shapes\n'
                        'uses "GoneVRK" from Gone\nuses "X" from ../Other\n# uses "Y" from Other\n')
            files = inspect_sandboxed.run_files("/kit/exe", os.path.join(folder, "Main.dll"), notes)
            self.assertEqual(files.beside, (os.path.join(folder, "Shapes.dll"),))
        finally:
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
            os.rmdir(folder)

    def test_names_windows_forbids_are_shown_otherwise(self):
        files = RunFiles("/k/plugin-inspect.exe", '/a"b/My<Plugin>?.dll', "/n/notes: 1.txt")
        self.assertEqual(files.inside(files.plugin), "/plugin/My_Plugin__.dll")
        self.assertEqual(files.inside(files.notes), "/notes/notes_ 1.txt")
        self.assertEqual(inspect_sandboxed.sandbox_policy.inside_name("trailing. "), "trailing._")


if __name__ == "__main__":
    unittest.main()
