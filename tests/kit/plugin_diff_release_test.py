#!/usr/bin/python3
"""script/diff on this tree's plugin DLLs, under the suite's run (its lock and Wine server).

ReleaseTest: against the reports of the newest release kept in tests/release/<version>/, a breaking
change needs a new major version in the top CMakeLists.txt. ChangedDeclarationTest: against a copy
of a DLL's own report with one declaration changed, that change is named and breaking.

Environment: VRK_SOURCE_DIR (the checkout), VRK_BIN_DIR (the DLLs), VRK_VERSION (the project's
version, from the top CMakeLists.txt), and the scripts' VRK_BUILD_DIR.
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(os.environ["VRK_SOURCE_DIR"])
BIN = Path(os.environ["VRK_BIN_DIR"])
VERSION = os.environ["VRK_VERSION"]
RELEASES = SOURCE / "tests" / "release"
DIFF = SOURCE / "script" / "diff"

CHANGE, BREAKING = 4, 8


def version_of(text):
    return tuple(int(part) for part in text.split("."))


def sandbox_options():
    """The runner's options for this tree's own plugins: --no-sandbox where the kernel refuses
    namespaces (script/test's VRK_SANDBOX, else the runner's own probe; tests/support/sandbox.sh)."""
    said = os.environ.get("VRK_SANDBOX")
    if said not in ("works", "refused"):
        probe = [sys.executable, str(SOURCE / "kit" / "inspect_sandboxed.py"), "--probe-sandbox"]
        said = "works" if subprocess.run(probe, stdout=subprocess.DEVNULL).returncode == 0 else "refused"
    return ["--no-sandbox"] if said == "refused" else []


def newest_release():
    kept = [d for d in RELEASES.iterdir() if d.is_dir() and all(p.isdigit() for p in d.name.split("."))]
    return max(kept, key=lambda d: version_of(d.name))


def diff(*args):
    done = subprocess.run([str(DIFF), *map(str, args)], capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr


class ReleaseTest(unittest.TestCase):
    def test_no_breaking_change_without_a_new_major_version(self):
        release = newest_release()
        reports = sorted(release.glob("*.json"))
        self.assertTrue(reports, f"no reports kept in {release}")
        new_major = version_of(VERSION)[0] > version_of(release.name)[0]
        for report in reports:
            dll = BIN / (report.stem + ".dll")
            with self.subTest(report.stem):
                self.assertTrue(dll.is_file(), f"{report} is kept, but there is no {dll}")
                code, out, err = diff(report, dll)
                self.assertIn(code & ~BREAKING, (0, CHANGE), f"script/diff failed (exit {code}): {err}")
                if code & BREAKING and not new_major:
                    self.fail(f"{report.stem} breaks programs written against {release.name}, and the version "
                              f"in CMakeLists.txt is still {VERSION}: give it a new major version, or keep "
                              f"the interface.\n{out}")


class ChangedDeclarationTest(unittest.TestCase):
    def test_a_changed_declaration_is_named_and_breaking(self):
        dll = BIN / "VRKCFPlugin.dll"
        done = subprocess.run([str(SOURCE / "script" / "inspect"), *sandbox_options(), str(dll), "--json"],
                              capture_output=True, text=True, stdin=subprocess.DEVNULL)
        self.assertEqual(done.returncode, 0, done.stderr)
        report = json.loads(done.stdout)
        string_class = next(c for c in report["classes"] if c["name"] == "CFStringVRK")
        method = string_class["methods"][0]
        old = method["declaration"]
        new = old.replace(" as integer", " as double", 1)
        self.assertNotEqual(old, new, f"the first CFStringVRK method has no integer to change: {old}")
        method["declaration"] = new
        with tempfile.TemporaryDirectory() as d:
            changed = Path(d) / "VRKCFPlugin.json"
            changed.write_text(json.dumps(report), encoding="utf-8")

            code, out, err = diff(dll, changed)
            self.assertEqual(code, CHANGE | BREAKING, f"stdout: {out}\nstderr: {err}")
            self.assertIn(f'breaking    class "CFStringVRK", method "{old}": declaration changed: "{old}" -> "{new}"\n',
                          out)
            self.assertIn("1 change, 1 breaking\n", out)

            code, out, err = diff(dll, changed, "--json")
            self.assertEqual(code, CHANGE | BREAKING, err)
            changes = json.loads(out)["changes"]
            self.assertEqual([(c["impact"], c["kind"], c["owner"], c["old"], c["new"]) for c in changes],
                             [("breaking", "declaration-changed", "CFStringVRK", old, new)])


if __name__ == "__main__":
    unittest.main()
