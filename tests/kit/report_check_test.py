"""Hostile reports, as plugin-diff and refdocs take them in: of the wrong shape or type, nested
too deep, with markup in a number field. Each is refused with one line on standard error (no
traceback) and nothing written; the comparison of reports with 30,000 globals is quick.
Run with kit/ on PYTHONPATH (tests/kit/CMakeLists.txt sets it)."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

import report_check
from report_fixtures import class_record, global_method, method
from report_fixtures import report as made_report

KIT = os.path.dirname(os.path.abspath(report_check.__file__))
PLUGIN_DIFF = os.path.join(KIT, "plugin_diff.py")
REFDOCS = os.path.join(KIT, "refdocs.py")


def report(**changes):
    fine = made_report(plugin="X.dll", recordVersion=6, entryPointsRequested=[],
                       classes=[class_record("AVRK", dataSize=4, methods=[method("Go")])])
    fine.update(changes)
    return fine


def nested(levels):
    text = "[" * levels + "]" * levels
    return '{"reportFormat": 2, "plugin": "X.dll", "classes": ' + text + ', "extensions": [], "globalMethods": []}'


def with_class(**fields):
    record = dict(report()["classes"][0], **fields)
    return report(classes=[record])


# name: the report's text
HOSTILE = {
    "nested 100,000 deep": nested(100000),
    "nested 40 deep": nested(40),
    "findings a number": json.dumps(report(findings=5)),
    "a finding a number": json.dumps(report(findings=["fine", 5])),
    "a record version announced as text": json.dumps(report(recordVersionsAnnounced=[6, "6"])),
    "a record version announced as true": json.dumps(report(recordVersionsAnnounced=[True])),
    "a number for a declaration": json.dumps(report(globalMethods=[{"declaration": 7, "callable": True,
                                                                    "assignable": False}])),
    "markup for a data size": json.dumps(with_class(dataSize='<script>alert(1)</script>')),
    "markup for a parameter": json.dumps(with_class(properties=[{
        "name": "P", "type": "integer", "group": None, "assignable": True, "getter": "standard",
        "setter": "standard", "param": '<img src=x onerror=alert(1)>'}])),
    "a list for the plugin": json.dumps(report(plugin=["X.dll"])),
    "a class not an object": json.dumps(report(classes=[5])),
    "true for a data size": json.dumps(with_class(dataSize=True)),
    "a list of no report": "[1, 2, 3]",
    "not UTF-8": b'{"plugin": "\xff"}',
    "a declaration read as a number": json.dumps(with_class(methods=[dict(method("Go"), declared=5)])),
    "a parameter's type a list": json.dumps(with_class(methods=[dict(method("Go"), declared={
        "kind": "method", "name": "Go", "parameters": [{"name": "a", "type": ["x"]}], "result": None,
        "typesAt": [6]})])),
    "a type's place as text": json.dumps(with_class(methods=[dict(method("Go"), declared={
        "kind": "method", "name": "Go", "parameters": [], "result": None, "typesAt": ["6"]})])),
    "a newer format": json.dumps(report(reportFormat=3)),
}


def nested_report(depth):
    """A report that nests exactly `depth` deep (itself the first level), in a finding's place."""
    value = "deepest"
    for _ in range(depth - 2):
        value = [value]
    return json.dumps(report(findings=[value] if depth > 1 else [])).encode("utf-8")


def run(command):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


class HostileReportsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.fine = self.write("fine.json", json.dumps(report()))

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(text if isinstance(text, bytes) else text.encode("utf-8"))
        return path

    def assert_one_line(self, stderr, what):
        lines = [line for line in stderr.splitlines() if line.strip()]
        self.assertEqual(len(lines), 1, f"{what}: {stderr[:2000]}")
        self.assertNotIn("Traceback", stderr)

    def test_each_hostile_report_is_one_line_from_each_tool(self):
        for name, text in HOSTILE.items():
            with self.subTest(name):
                path = self.write(name.replace(" ", "_") + ".json", text)
                code, out, err = run([sys.executable, PLUGIN_DIFF, self.fine, path])
                self.assertEqual(code, 1, f"plugin-diff: {err}")
                self.assert_one_line(err, f"plugin-diff, {name}")
                pages = os.path.join(self.dir.name, "pages-" + name.replace(" ", "_"))
                code, out, err = run([sys.executable, REFDOCS, "plugin", f"--json={path}", f"--out-dir={pages}"])
                self.assertEqual(code, 1, f"refdocs: {err}")
                self.assert_one_line(err, f"refdocs, {name}")
                self.assertFalse(os.path.exists(pages) and os.listdir(pages), "refdocs wrote pages")

    def test_thirty_thousand_globals_renamed_compare_in_seconds(self):
        def globals_named(prefix):
            # Each of its own shape, so that each rename is found (by a keyed lookup).
            return [global_method(f"{prefix}{i}", [("a", f"T{i}")], "integer") for i in range(30000)]
        old = self.write("old.json", json.dumps(report(globalMethods=globals_named("Old"))))
        new = self.write("new.json", json.dumps(report(globalMethods=globals_named("New"))))
        for a, b, renames in ((old, new, 30000), (old, old, 0)):
            started = time.monotonic()
            code, out, err = run([sys.executable, PLUGIN_DIFF, "--json", a, b])
            self.assertEqual(code, 12 if renames else 0, err)
            self.assertEqual(sum(c["kind"] == "renamed" for c in json.loads(out)["changes"]), renames)
            self.assertLess(time.monotonic() - started, 20)


class DepthBoundTest(unittest.TestCase):
    """The depth bound at its edge: a report exactly as deep as it allows is read, one deeper not."""

    def test_the_edge(self):
        bound = report_check.MAX_DEPTH
        self.assertEqual(report_check.depth(json.loads(nested_report(bound))), bound)
        report_check.parse(nested_report(bound), "edge.json")
        with self.assertRaisesRegex(report_check.ReportError, "nested deeper than a report nests"):
            report_check.parse(nested_report(bound + 1), "deeper.json")


if __name__ == "__main__":
    unittest.main()
