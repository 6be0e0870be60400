#!/usr/bin/python3
"""plugin-diff over small made-up reports: each kind of change named and classed, the exit status
bits, and texts from plugins escaped in both outputs."""

import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import plugin_diff
from plugin_diff import Change
from report_fixtures import class_record, event, extension, global_method, method, prop, redeclare, report

TOOL = Path(plugin_diff.__file__).resolve()


def edit_declaration(path, kind, name, params=(), result=None, **shape):
    """A change that gives the member at path another declaration."""
    def apply(report):
        record = report
        for step in path:
            record = record[step]
        redeclare(record, kind, name, params, result, **shape)
    return apply


# A plugin of two classes (one a subclass), an extension of a host class and two global methods.
BASE = report(
    plugin="Made.dll", recordVersion=6,
    entryPointsRequested=[{"name": "RegisterPluginVersion", "requests": 1}],
    classes=[
        class_record("BaseVRK", dataSize=8, constructor=True,
                     properties=[prop("Count"), prop("Name", "String", 4, "Status", setter="none")],
                     methods=[method("Run", [("x", "integer")], "boolean"),
                              method("Size", result="integer", assignable=True),
                              method("Icon", [("i", "integer")], "string", callable_=False, assignable=True),
                              method("Stop")],
                     events=[event("Fired", [("code", "integer")]), event("Closed")]),
        class_record("DerivedVRK", superclass="BaseVRK", methods=[method("Extra", result="string")]),
    ],
    extensions=[extension("window", [method("HideVRK"), method("TitleVRK", result="string", assignable=True)])],
    globalMethods=[global_method("NewBaseVRK", result="BaseVRK"),
                   global_method("CountVRK", [("a", "integer")], "integer")],
)


def edit(path, value):
    """A change that sets one field, found by a path of keys and indexes into the report."""
    def apply(report):
        record = report
        for step in path[:-1]:
            record = record[step]
        record[path[-1]] = value
    return apply


def append(path, item):
    def apply(report):
        record = report
        for step in path:
            record = record[step]
        record.append(item)
    return apply


def delete(path):
    def apply(report):
        record = report
        for step in path[:-1]:
            record = record[step]
        del record[path[-1]]
    return apply


def steps(*changes):
    def apply(report):
        for change in changes:
            change(report)
    return apply


def move(path, old_index, new_index):
    def apply(report):
        items = report
        for step in path:
            items = items[step]
        items.insert(new_index, items.pop(old_index))
    return apply


B = ("classes", 0)  # BaseVRK
D = ("classes", 1)  # DerivedVRK
EXTRA_CLASS = class_record("ExtraVRK")

# name: (what the new version does, the changes expected, the exit status)
CASES = {
    "identical": (lambda r: None, [], 0),

    # Classes and extensions
    "class removed": (delete(D), [("removed", "plugin", None, "class", "DerivedVRK", "DerivedVRK", None)], 12),
    "class renamed": (edit(D + ("name",), "OtherVRK"),
                      [("renamed", "plugin", None, "class", "DerivedVRK", "DerivedVRK", "OtherVRK")], 12),
    "class added": (append(("classes",), EXTRA_CLASS),
                    [("added", "plugin", None, "class", "ExtraVRK", None, "ExtraVRK")], 4),
    "superclass changed": (edit(D + ("superclass",), None),
                           [("superclass-changed", "class", "DerivedVRK", None, None, "BaseVRK", None)], 12),
    "data size changed": (edit(B + ("dataSize",), 12),
                          [("data-size-changed", "class", "BaseVRK", None, None, 8, 12)], 4),
    "constructor dropped": (edit(B + ("constructor",), False),
                            [("lifecycle-changed", "class", "BaseVRK", "constructor", None, True, False)], 4),
    "classes reordered": (move(("classes",), 1, 0),
                          [("order-changed", "plugin", None, "class", "DerivedVRK", 2, 1)], 4),
    "method moved to the superclass": (
        steps(lambda r: r["classes"][0]["methods"].append(r["classes"][1]["methods"].pop())),
        [("moved-to-superclass", "class", "DerivedVRK", "method", "Extra as string", "DerivedVRK", "BaseVRK"),
         ("added", "class", "BaseVRK", "method", "Extra as string", None, "Extra as string")], 4),
    "method moved down to a subclass": (
        lambda r: r["classes"][1]["methods"].append(r["classes"][0]["methods"].pop(3)),
        [("removed", "class", "BaseVRK", "method", "Stop", "Stop", None),
         ("added", "class", "DerivedVRK", "method", "Stop", None, "Stop")], 12),
    "extension removed": (delete(("extensions", 0)),
                          [("removed", "plugin", None, "extension", "window", "window", None)], 12),
    "extension added": (append(("extensions",), extension("application", [method("DockVRK")])),
                        [("added", "plugin", None, "extension", "application", None, "application")], 4),
    "extension member removed": (delete(("extensions", 0, "methods", 0)),
                                 [("removed", "extension", "window", "method", "HideVRK", "HideVRK", None)], 12),
    "extension member made read-only": (
        edit(("extensions", 0, "methods", 1, "assignable"), False),
        [("made-read-only", "extension", "window", "method", "TitleVRK as string", "assignable", "read-only")], 12),
    "a second record extending the same host class adds to it": (
        append(("extensions",), extension("window", [method("ShowVRK")])),
        [("added", "extension", "window", "method", "ShowVRK", None, "ShowVRK")], 4),

    # Properties
    "property removed": (delete(B + ("properties", 0)),
                         [("removed", "class", "BaseVRK", "property", "Count", "Count", None)], 12),
    "property renamed": (edit(B + ("properties", 0, "name"), "Total"),
                         [("renamed", "class", "BaseVRK", "property", "Count", "Count", "Total")], 12),
    "property added": (append(B + ("properties",), prop("Extra", param=8)),
                       [("added", "class", "BaseVRK", "property", "Extra", None, "Extra")], 4),
    "property type changed": (edit(B + ("properties", 0, "type"), "Boolean"),
                              [("type-changed", "class", "BaseVRK", "property", "Count", "Integer", "Boolean")], 12),
    "property made read-only": (steps(edit(B + ("properties", 0, "setter"), "none"),
                                      edit(B + ("properties", 0, "assignable"), False)),
                                [("made-read-only", "class", "BaseVRK", "property", "Count",
                                  "assignable", "read-only")], 12),
    "property made assignable": (steps(edit(B + ("properties", 1, "setter"), "function"),
                                       edit(B + ("properties", 1, "assignable"), True)),
                                 [("made-assignable", "class", "BaseVRK", "property", "Name",
                                   "read-only", "assignable")], 4),
    "property slot moved": (edit(B + ("properties", 1, "param"), 0),
                            [("slot-offset-changed", "class", "BaseVRK", "property", "Name", 4, 0)], 4),
    "property kept by functions instead of a slot": (
        steps(edit(B + ("properties", 0, "getter"), "function"), edit(B + ("properties", 0, "setter"), "function")),
        [("accessor-changed", "class", "BaseVRK", "property", "Count", "getter standard, setter standard",
          "getter function, setter function")], 4),
    "property group dropped": (edit(B + ("properties", 1, "group"), None),
                               [("group-changed", "class", "BaseVRK", "property", "Name", "Status", None)], 4),
    "property group empty instead of none": (edit(B + ("properties", 0, "group"), ""),
                                             [("group-changed", "class", "BaseVRK", "property", "Count", None, "")], 4),

    # Methods
    "method removed": (delete(B + ("methods", 3)),
                       [("removed", "class", "BaseVRK", "method", "Stop", "Stop", None)], 12),
    "method renamed": (edit_declaration(B + ("methods", 0), "method", "Start", [("x", "integer")], "boolean"),
                       [("renamed", "class", "BaseVRK", "method", "Run(x as integer) as boolean",
                         "Run(x as integer) as boolean", "Start(x as integer) as boolean")], 12),
    "method declaration changed": (
        edit_declaration(B + ("methods", 0), "method", "Run", [("x", "string")], "boolean"),
        [("declaration-changed", "class", "BaseVRK", "method", "Run(x as integer) as boolean",
          "Run(x as integer) as boolean", "Run(x as string) as boolean")], 12),
    "method name's case changed": (
        edit_declaration(B + ("methods", 3), "method", "stop"),
        [("declaration-changed", "class", "BaseVRK", "method", "Stop", "Stop", "stop")], 12),
    "method result type changed and made read-only": (
        steps(edit_declaration(B + ("methods", 1), "method", "Size", result="double"),
              edit(B + ("methods", 1, "assignable"), False)),
        [("declaration-changed", "class", "BaseVRK", "method", "Size as integer", "Size as integer", "Size as double"),
         ("made-read-only", "class", "BaseVRK", "method", "Size as double", "assignable", "read-only")], 12),
    "method made read-only": (edit(B + ("methods", 1, "assignable"), False),
                              [("made-read-only", "class", "BaseVRK", "method", "Size as integer",
                                "assignable", "read-only")], 12),
    "method made assign-only": (edit(B + ("methods", 0, "callable"), False),
                                [("made-assign-only", "class", "BaseVRK", "method", "Run(x as integer) as boolean",
                                  "callable", "assign-only")], 12),
    "assign-only method made readable": (
        edit(B + ("methods", 2, "callable"), True),
        [("made-readable", "class", "BaseVRK", "method", "Icon(i as integer) as string", "assign-only",
          "callable")], 4),
    "method made assignable": (edit(B + ("methods", 0, "assignable"), True),
                               [("made-assignable", "class", "BaseVRK", "method", "Run(x as integer) as boolean",
                                 "read-only", "assignable")], 4),
    "overload added": (append(B + ("methods",),
                              method("Run", [("x", "integer"), ("y", "integer")], "boolean", sep=",")),
                       [("added", "class", "BaseVRK", "method", "Run(x as integer,y as integer) as boolean", None,
                         "Run(x as integer,y as integer) as boolean")], 4),
    "method moved to the front": (move(B + ("methods",), 3, 0),
                                  [("order-changed", "class", "BaseVRK", "method", "Stop", 4, 1)], 4),
    "method inserted before others keeps their order": (
        lambda r: r["classes"][0]["methods"].insert(0, method("First")),
        [("added", "class", "BaseVRK", "method", "First", None, "First")], 4),

    # Events
    "event removed": (delete(B + ("events", 1)),
                      [("removed", "class", "BaseVRK", "event", "Closed", "Closed", None)], 12),
    "event renamed": (edit_declaration(B + ("events", 0), "event", "Raised", [("code", "integer")]),
                      [("renamed", "class", "BaseVRK", "event", "Fired(code as integer)", "Fired(code as integer)",
                        "Raised(code as integer)")], 12),
    "event declaration changed": (edit_declaration(B + ("events", 0), "event", "Fired", [("code", "string")]),
                                  [("declaration-changed", "class", "BaseVRK", "event", "Fired(code as integer)",
                                    "Fired(code as integer)", "Fired(code as string)")], 12),
    "event added": (append(B + ("events",), event("Opened")),
                    [("added", "class", "BaseVRK", "event", "Opened", None, "Opened")], 4),

    # Global methods
    "global removed": (delete(("globalMethods", 0)),
                       [("removed", "plugin", None, "global method", "NewBaseVRK as BaseVRK", "NewBaseVRK as BaseVRK",
                         None)], 12),
    "global renamed": (edit_declaration(("globalMethods", 1), "global", "TallyVRK", [("a", "integer")], "integer"),
                       [("renamed", "plugin", None, "global method", "CountVRK(a as integer) as integer",
                         "CountVRK(a as integer) as integer", "TallyVRK(a as integer) as integer")], 12),
    "global declaration changed": (
        edit_declaration(("globalMethods", 1), "global", "CountVRK", [("a", "integer"), ("b", "integer")], "integer"),
        [("declaration-changed", "plugin", None, "global method", "CountVRK(a as integer) as integer",
          "CountVRK(a as integer) as integer", "CountVRK(a as integer, b as integer) as integer")], 12),
    "a rename is not guessed between look-alikes": (
        steps(edit_declaration(("globalMethods", 1), "global", "TallyVRK", [("a", "integer")], "integer"),
              append(("globalMethods",), global_method("TotalVRK", [("a", "integer")], "integer"))),
        [("removed", "plugin", None, "global method", "CountVRK(a as integer) as integer",
          "CountVRK(a as integer) as integer", None),
         ("added", "plugin", None, "global method", "TallyVRK(a as integer) as integer", None,
          "TallyVRK(a as integer) as integer"),
         ("added", "plugin", None, "global method", "TotalVRK(a as integer) as integer", None,
          "TotalVRK(a as integer) as integer")], 12),
    "global added": (append(("globalMethods",), global_method("ResetVRK")),
                     [("added", "plugin", None, "global method", "ResetVRK", None, "ResetVRK")], 4),
    "globals reordered": (move(("globalMethods",), 1, 0),
                          [("order-changed", "plugin", None, "global method", "CountVRK(a as integer) as integer",
                            2, 1)], 4),

    # Together: the bits add up; what plugin-inspect reports but programs never see is left out.
    "a breaking and a compatible change": (
        steps(delete(B + ("methods", 3)), edit(B + ("dataSize",), 16)),
        [("data-size-changed", "class", "BaseVRK", None, None, 8, 16),
         ("removed", "class", "BaseVRK", "method", "Stop", "Stop", None)], 12),
    "notes and host entry points are not the interface": (
        steps(edit(B + ("methods", 0, "onWindows"), "does nothing"), edit(("entryPointsRequested",), []),
              edit(("plugin",), "Renamed.dll")), [], 0),
}

# The same plugin with the notes of a notes file on its records, as `--notes` reports carry them
# (an acts: note without its prefix); the cases compare two such reports.
NOTED = copy.deepcopy(BASE)
NOTED["notesFile"] = "interface/Made.txt"
for record, note in ((NOTED["globalMethods"][1], "returns 100"), (NOTED["globalMethods"][0], "makes a BaseVRK"),
                     (NOTED["classes"][0]["properties"][0], "the host's slot"),
                     (NOTED["classes"][0]["methods"][1], "returns 0; assignment does nothing"),
                     (NOTED["extensions"][0]["methods"][0], "does nothing"),
                     (NOTED["classes"][0]["events"][0], "raised when the timer fires"),
                     (NOTED["classes"][0], "a class of its own")):
    record["onWindows"] = note
G = ("globalMethods",)

# name: (what the new version does, the changes expected, the exit status)
NOTE_CASES = {
    "the same notes": (lambda r: None, [], 0),
    "a global's fixed result changed": (
        edit(G + (1, "onWindows"), "returns 110"),
        [("fixed-result-changed", "plugin", None, "global method", "CountVRK(a as integer) as integer",
          "returns 100", "returns 110")], 12),
    "an assignment that now does something": (
        edit(B + ("methods", 1, "onWindows"), "returns 0"),
        [("fixed-result-changed", "class", "BaseVRK", "method", "Size as integer",
          "returns 0; assignment does nothing", "returns 0")], 12),
    "an extension method that now acts": (
        edit(("extensions", 0, "methods", 0, "onWindows"), "hides the window"),
        [("fixed-result-changed", "extension", "window", "method", "HideVRK", "does nothing", "hides the window")],
        12),
    "what a global does, in other words": (
        edit(G + (0, "onWindows"), "makes a BaseVRK with Count 1"),
        [("acts-changed", "plugin", None, "global method", "NewBaseVRK as BaseVRK", "makes a BaseVRK",
          "makes a BaseVRK with Count 1")], 12),
    "a property's acts: note changed": (
        edit(B + ("properties", 0, "onWindows"), "the plugin's own counter"),
        [("acts-changed", "class", "BaseVRK", "property", "Count", "the host's slot", "the plugin's own counter")],
        12),
    "a changed declaration's note is compared under its new declaration": (
        steps(edit_declaration(G + (1,), "global", "CountVRK", [("a", "double")], "integer"),
              edit(G + (1, "onWindows"), "returns -1")),
        [("declaration-changed", "plugin", None, "global method", "CountVRK(a as integer) as integer",
          "CountVRK(a as integer) as integer", "CountVRK(a as double) as integer"),
         ("fixed-result-changed", "plugin", None, "global method", "CountVRK(a as double) as integer",
          "returns 100", "returns -1")], 12),
    "class and event notes are the file's words on no function": (
        steps(edit(B + ("onWindows",), "another class"), edit(B + ("events", 0, "onWindows"), "never raised")),
        [], 0),
    "another notes file, the same notes": (edit(("notesFile",), "elsewhere/Made.txt"), [], 0),
}


def noted_version(change):
    report = copy.deepcopy(NOTED)
    change(report)
    return report


def new_version(change):
    report = copy.deepcopy(BASE)
    change(report)
    return report


class ChangeCasesTest(unittest.TestCase):
    def test_each_kind_of_change_is_named_and_classed(self):
        """The records' changes, then the notes' between two reports that carry them."""
        for cases, version in ((CASES, new_version), (NOTE_CASES, noted_version)):
            for name, (change, expected, status) in cases.items():
                with self.subTest(name):
                    changes = plugin_diff.compare(version(lambda r: None), version(change))
                    self.assertEqual(sorted(changes), sorted(Change(*e) for e in expected))
                    self.assertEqual(plugin_diff.exit_status(changes), status)

    def test_notes_are_compared_only_when_both_sides_carry_them(self):
        changed = noted_version(NOTE_CASES["a global's fixed result changed"][0])
        bare = copy.deepcopy(changed)
        del bare["notesFile"]
        # name: (old, new, a note compared, what the text output says of the notes)
        cases = {
            "both": (NOTED, changed, True, None),
            "only the old side": (NOTED, bare, False, "only the old version's report carries notes"),
            "only the new side": (bare, NOTED, False, "only the new version's report carries notes"),
            "neither": (bare, {**bare, "globalMethods": BASE["globalMethods"]}, False, None),
        }
        for name, (old, new, compared, says) in cases.items():
            with self.subTest(name):
                changes = plugin_diff.compare(copy.deepcopy(old), copy.deepcopy(new))
                self.assertEqual(bool(changes), compared)
                text = plugin_diff.text_output("old", "new", old, new, changes)
                self.assertEqual(says is not None and f"notes: {says} (made with --notes): none compared" in text,
                                 says is not None, text)
                if says is None:
                    self.assertNotIn("notes:", text)
                document = json.loads(plugin_diff.json_output("old", "new", old, new, changes))
                self.assertEqual(document["notes"]["compared"], compared)

    def test_one_of_two_identical_records_removed_is_one_removal(self):
        old = new_version(append(B + ("methods",), method("Stop")))
        changes = plugin_diff.compare(old, copy.deepcopy(BASE))
        self.assertEqual(changes, [Change("removed", "class", "BaseVRK", "method", "Stop", "Stop", None)])

    def test_a_member_moved_to_the_superclass_is_compared_with_what_it_became(self):
        old = new_version(append(D + ("properties",), prop("Level")))
        new = new_version(append(B + ("properties",), prop("Level", param=8, setter="none")))
        changes = plugin_diff.compare(old, new)
        self.assertEqual(sorted(changes), sorted([
            Change("moved-to-superclass", "class", "DerivedVRK", "property", "Level", "DerivedVRK", "BaseVRK"),
            Change("made-read-only", "class", "DerivedVRK", "property", "Level", "assignable", "read-only"),
            Change("slot-offset-changed", "class", "DerivedVRK", "property", "Level", 0, 8),
            Change("added", "class", "BaseVRK", "property", "Level", None, "Level")]))
        self.assertEqual(plugin_diff.exit_status(changes), 12)

    def test_every_kind_is_classed_with_its_reason_and_only_compatible_kinds_are_the_hosts(self):
        for name, kind in plugin_diff.KINDS.items():
            with self.subTest(name):
                self.assertIn(kind.impact, (plugin_diff.BREAKING, plugin_diff.COMPATIBLE))
                self.assertTrue(kind.says)
                self.assertTrue(kind.why)
                if kind.host:
                    self.assertEqual(kind.impact, plugin_diff.COMPATIBLE)


def run_tool(*args, env=None):
    done = subprocess.run([sys.executable, str(TOOL), *args], capture_output=True, text=True,
                          env={**os.environ, **(env or {})})
    return done.returncode, done.stdout, done.stderr


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def file(self, name, content):
        path = Path(self.dir.name) / name
        path.write_bytes(content if isinstance(content, bytes) else content.encode("utf-8"))
        return str(path)

    def report(self, name, report):
        return self.file(name, json.dumps(report))

    def test_exit_status_and_where_it_says_why(self):
        old = self.report("old.json", BASE)
        same = self.report("same.json", BASE)
        breaking = self.report("breaking.json", new_version(CASES["class removed"][0]))
        compatible = self.report("compatible.json", new_version(CASES["class added"][0]))
        findings = self.report("findings.json", {**BASE, "findings": ["the class Base\nVRK is registered twice"]})
        no_classes = self.report("no_classes.json", {k: v for k, v in BASE.items() if k != "classes"})
        bad_size = self.report("bad_size.json", new_version(edit(B + ("dataSize",), "8")))
        dll = self.file("plugin.dll", b"MZ\x90\x00")
        # A report from before reports named their format, and one from a newer plugin-inspect.
        format_one = self.report("format_one.json", {k: v for k, v in BASE.items() if k != "reportFormat"})
        format_three = self.report("format_three.json", {**BASE, "reportFormat": 3})
        format_text = self.report("format_text.json", {**BASE, "reportFormat": "2"})

        # The kit's vrk-inspect --json document: one entry a plugin.
        def wrapped(name, *entries):
            return self.report(name, {"plugins": [{"file": "X.dll", "exitCode": 0, "report": None, "error": None,
                                                   **e} for e in entries]})
        wrapped_old = wrapped("wrapped_old.json", {"report": BASE})
        wrapped_two = wrapped("wrapped_two.json", {"report": BASE}, {"report": BASE})
        wrapped_failed = wrapped("wrapped_failed.json", {"exitCode": 3, "error": "plugin-inspect: X.dll: not a DLL"})
        # A stand-in for script/inspect: prints the report named in FAKE_REPORT for any DLL.
        fake_inspect = (f"{sys.executable} -c "
                        "'import os, sys; sys.stdout.write(open(os.environ[\"FAKE_REPORT\"]).read())'")
        failing_inspect = (f"{sys.executable} -c "
                           "'import sys; print(\"cannot open the file\", file=sys.stderr); sys.exit(3)'")
        # A stand-in that upgrades any report to FAKE_REPORT, and says what it was asked to do.
        fake_upgrade = (f"{sys.executable} -c 'import os, sys; assert sys.argv[1] == \"--upgrade-report\", sys.argv; "
                        "sys.stdout.write(open(os.environ[\"FAKE_REPORT\"]).read())'")
        # name: (arguments, environment, exit status, a text stderr holds)
        cases = {
            "no change": ([old, same], {}, 0, ""),
            "a compatible change": ([old, compatible], {}, 4, ""),
            "a breaking change": ([old, breaking], {}, 12, ""),
            "a breaking change, in JSON": ([old, breaking, "--json"], {}, 12, ""),
            "one input": ([old], {}, 2, "the following arguments are required"),
            "three inputs": ([old, same, same], {}, 2, "unrecognized arguments"),
            "an unknown option": ([old, same, "--bogus"], {}, 2, "unrecognized arguments: --bogus"),
            "a DLL and no command to inspect it": ([dll, old], {"VRK_INSPECT_COMMAND": ""}, 2, "give the command"),
            "a missing file": ([old, "/no/such/report.json"], {}, 1, "/no/such/report.json: cannot read it"),
            "not JSON": ([old, self.file("text.json", "hello")], {}, 1, "neither a DLL nor a JSON report"),
            "JSON but no report": ([old, no_classes], {}, 1, 'without a valid "classes"'),
            "a field of the wrong type": ([old, bad_size], {}, 1, 'a class without a valid "dataSize"'),
            "a report with findings, its text escaped": ([old, findings], {}, 1, "Base\\nVRK is registered twice"),
            "vrk-inspect's document of one plugin": ([wrapped_old, breaking], {}, 12, ""),
            "vrk-inspect's document of two plugins": ([wrapped_two, old], {}, 1, "of 2 plugins: compare one"),
            "vrk-inspect's document of a plugin it could not inspect": (
                [old, wrapped_failed], {}, 1, "X.dll was not inspected (exit 3): plugin-inspect: X.dll: not a DLL"),
            "a DLL through the command": ([dll, breaking, "--inspect-command", fake_inspect],
                                          {"FAKE_REPORT": old}, 12, ""),
            "a DLL through the environment": ([old, dll], {"VRK_INSPECT_COMMAND": fake_inspect, "FAKE_REPORT": old},
                                              0, ""),
            "a DLL the command refuses": ([old, dll, "--inspect-command", failing_inspect], {}, 1,
                                          "plugin-diff: cannot inspect " + dll + ": cannot open the file\n"),
            "a command that is not there": ([old, dll, "--inspect-command", "/no/such/inspect"], {}, 1,
                                            "cannot run /no/such/inspect"),
            "a report of format 1, upgraded by the command": ([format_one, breaking, "--inspect-command", fake_upgrade],
                                                              {"FAKE_REPORT": old}, 12, ""),
            "a report of format 1 and no command to upgrade it": (
                [format_one, old], {"VRK_INSPECT_COMMAND": ""}, 2,
                "format_one.json is a report of format 1: give the command that upgrades it"),
            "a report of a newer format": ([old, format_three], {}, 1,
                                           "a report of format 3, newer than format 2, the newest this reader reads"),
            "a format that is no number": ([old, format_text], {}, 1, 'a report without a valid "reportFormat"'),
        }
        for name, (args, env, status, says) in cases.items():
            with self.subTest(name):
                code, out, err = run_tool(*args, env=env)
                self.assertEqual(code, status, f"stdout: {out}\nstderr: {err}")
                self.assertIn(says, err)
                if status & plugin_diff.EXIT_USAGE or status & plugin_diff.EXIT_ERROR:
                    self.assertEqual(out, "")
                if "--json" in args:
                    self.assertEqual(json.loads(out)["exitStatus"], status)

    def test_each_dll_inspected_with_its_own_notes(self):
        """--old-notes and --new-notes reach each side's inspection as --notes; a breaking change
        carries its reason in JSON as the compatible ones do."""
        dll = self.file("plugin.dll", b"MZ\x90\x00")
        old_notes, new_notes = self.file("old.txt", "returns 100\n"), self.file("new.txt", "returns 110\n")
        # A stand-in for vrk-inspect: the report in FAKE_REPORT, with --notes FILE's one line as the
        # note of the second global method, and without notes when it is given none.
        noting_inspect = (f"{sys.executable} -c 'import json, os, sys; "
                          "r = json.load(open(os.environ[\"FAKE_REPORT\"])); a = sys.argv[1:]; "
                          "n = a[a.index(\"--notes\") + 1] if \"--notes\" in a else None; r[\"notesFile\"] = n; "
                          "r[\"globalMethods\"][1][\"onWindows\"] = n and open(n).read().strip(); "
                          "print(json.dumps(r))'")
        env = {"FAKE_REPORT": self.report("noted.json", NOTED), "VRK_INSPECT_COMMAND": noting_inspect}
        # name: (arguments, exit status, a text the output holds, one stderr holds)
        cases = {
            "both sides with notes": (["--old-notes", old_notes, "--new-notes", new_notes], 12,
                                      'breaking    global method "CountVRK(a as integer) as integer": fixed result '
                                      'changed: "returns 100" -> "returns 110"\n', ""),
            "both with the same notes": (["--old-notes", old_notes, "--new-notes", old_notes], 0, "no changes\n", ""),
            "only the old side with notes": (["--old-notes", old_notes], 0,
                                             "notes: only the old version's report carries notes", ""),
            "notes for a report": (["--new-notes", new_notes, dll, self.report("base.json", BASE)], 2, "",
                                   "--new-notes names the notes of a DLL, and "),
        }
        for name, (args, status, out_says, err_says) in cases.items():
            with self.subTest(name):
                operands = [] if any(a.endswith(".json") for a in args) else [dll, dll]
                code, out, err = run_tool(*args, *operands, env=env)
                self.assertEqual(code, status, f"stdout: {out}\nstderr: {err}")
                self.assertIn(out_says, out)
                self.assertIn(err_says, err)
        code, out, _ = run_tool("--old-notes", old_notes, "--new-notes", new_notes, "--json", dll, dll, env=env)
        change, = json.loads(out)["changes"]
        self.assertEqual((change["kind"], change["impact"]), ("fixed-result-changed", "breaking"))
        self.assertEqual(change["why"], plugin_diff.KINDS["fixed-result-changed"].why)

    def test_text_output_names_each_change_on_its_own_line(self):
        old = self.report("old.json", BASE)
        new = self.report("new.json", new_version(steps(
            CASES["method declaration changed"][0], CASES["data size changed"][0])))
        code, out, _ = run_tool(old, new)
        self.assertEqual(code, 12)
        self.assertIn('breaking    class "BaseVRK", method "Run(x as integer) as boolean": declaration changed: '
                      '"Run(x as integer) as boolean" -> "Run(x as string) as boolean"\n', out)
        self.assertIn('compatible  class "BaseVRK": instance data size changed: 8 bytes -> 12 bytes\n', out)
        self.assertIn("2 changes, 1 breaking\n", out)
        self.assertIn("breaking, as a program sees them:\n  declaration changed: calls written against the old "
                      "declaration no longer match\ncompatible, as the host resolves them by itself:\n"
                      "  instance data size changed: the host allocates", out)

    def test_output_that_cannot_be_written(self):
        """A full device is one line and exit 1; a closed pipe ends the tool quietly, as SIGPIPE
        ends a Unix tool. Both hold whether or not Python's output is buffered."""
        old = self.report("old.json", BASE)
        closed_read, closed_write = os.pipe()
        os.close(closed_read)
        self.addCleanup(os.close, closed_write)
        full = os.open("/dev/full", os.O_WRONLY)
        self.addCleanup(os.close, full)
        environment = {k: v for k, v in os.environ.items() if k != "PYTHONUNBUFFERED"}
        # name: (standard output, exit status, standard error)
        cases = {
            "a full device": (full, 1, "plugin-diff: standard output: No space left on device\n"),
            "a closed pipe": (closed_write, 128 + 13, ""),
        }
        for name, (stdout, status, stderr) in cases.items():
            for buffering in ({}, {"PYTHONUNBUFFERED": "1"}):
                with self.subTest(name, **buffering):
                    done = subprocess.run([sys.executable, str(TOOL), old, old], stdout=stdout,
                                          stderr=subprocess.PIPE, text=True, env={**environment, **buffering})
                    self.assertEqual((done.returncode, done.stderr), (status, stderr))


# Names a hostile plugin could register, and how the text output shows them.
HOSTILE_NAMES = {
    "a line break": ("Fake\nbreaking    class \"X\": removed", '"Fake\\nbreaking    class \\"X\\": removed"'),
    "a carriage return": ("A\rB", '"A\\rB"'),
    "a tab": ("A\tB", '"A\\tB"'),
    "an escape sequence": ("\x1b[2J\x1b[31mRed", '"\\x1B[2J\\x1B[31mRed"'),
    "DEL and C1 controls": ("A\x7fB\x85C\x9d", '"A\\x7FB\\u0085C\\u009D"'),
    "Unicode line and paragraph separators": ("A\u2028B\u2029C", '"A\\u2028B\\u2029C"'),
    "a lone surrogate": ("A\ud800B", '"A\\uD800B"'),
    "quotes and backslashes": ('A"B\\n', '"A\\"B\\\\n"'),
    "text beyond ASCII, kept": ("Café ∑ 東", '"Café ∑ 東"'),
    "empty": ("", '""'),
}


class EscapingTest(unittest.TestCase):
    def test_texts_are_shown_as_one_escaped_line(self):
        for name, (text, shown) in HOSTILE_NAMES.items():
            with self.subTest(name):
                self.assertEqual(plugin_diff.shown(text), shown)

    def test_hostile_names_cannot_add_lines_and_survive_json(self):
        names = [text for text, _ in HOSTILE_NAMES.values()]
        new = copy.deepcopy(BASE)
        for text in names:
            new["classes"].append({**EXTRA_CLASS, "name": text})
        with tempfile.TemporaryDirectory() as d:
            old_path, new_path = Path(d) / "old.json", Path(d) / "new\nname.json"
            old_path.write_text(json.dumps(BASE))
            new_path.write_text(json.dumps(new))
            code, out, _ = run_tool(str(old_path), str(new_path))
            self.assertEqual(code, 4)
            # Two lines of header, one per change, one summary, two saying why additions are
            # compatible: nothing a name holds starts a line.
            self.assertEqual(len(out.split("\n")), 2 + len(names) + 1 + 2 + 1, out)
            self.assertFalse([c for c in out if c != "\n" and (ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0)])
            self.assertIn('from "' + str(new_path).replace("\n", "\\n") + '"', out)
            code, out, _ = run_tool(str(old_path), str(new_path), "--json")
            added = [c["member"] for c in json.loads(out)["changes"]]
            self.assertEqual(added, names)
            self.assertTrue(out.isascii())


if __name__ == "__main__":
    unittest.main()
