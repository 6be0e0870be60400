#!/usr/bin/python3
"""What a new version of a plugin changes for the programs that use it.

    plugin_diff.py [--json] [--inspect-command CMD] [--old-notes FILE] [--new-notes FILE] OLD NEW

OLD and NEW are each a plugin DLL or a report of `plugin-inspect --json`, or the kit's
`vrk-inspect --json` document of one plugin ({"plugins": [{"file", "exitCode", "report", ...}]}).
A DLL is turned into its report by running `CMD --json -- DLL` (CMD from --inspect-command, else
from VRK_INSPECT_COMMAND), which prints either; a report of an earlier format (one that names no
"reportFormat") is given this format's fields by `CMD --upgrade-report FILE`, so that every
declaration is read by plugin-inspect's grammar and by nothing here. A DLL given notes
(--old-notes, --new-notes) is inspected with `--notes FILE`; when both reports carry notes, each
property's, method's and global method's fixed result and acts: note are compared too.
Every change is named (the class, extension or global method, the member, the old and the new
value) and classed as breaking or compatible; tools/plugin-diff/README.md in the source tree says why each kind is
what it is. The exit status is a set of bits, as ABI checkers have it (EXIT_* below).
"""

import argparse
import bisect
import collections
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from collections import namedtuple

# The report's check, the way out and the one-line escaping are beside this file, as they are in the kit.
import report_check
import tool_output
from one_line import one_line

EXIT_ERROR = 1      # an input could not be read or made into a report; or the output not written
EXIT_USAGE = 2      # the command line is wrong (argparse exits with 2 as well)
EXIT_CHANGE = 4     # the interface changed
EXIT_BREAKING = 8   # the interface changed in a way that breaks a program (always with EXIT_CHANGE)

BREAKING, COMPATIBLE = "breaking", "compatible"

# Every kind of change, what it does to a program that uses the plugin, and why. The host resolves
# some compatible kinds by itself (host below): it reads the new records at start-up, and programs
# name classes, members and globals by name, never by anything else. The last two kinds compare the
# notes each side's report carries (made with --notes): what a function gives or does.
Kind = namedtuple("Kind", "impact says shows host why")
#   kind                    impact      says                                 values shown  host
KINDS = {row[0]: Kind(*row[1:]) for row in [
    ("removed",             BREAKING,   "removed",                           None,     False,
     "a program that names it no longer compiles"),
    ("renamed",             BREAKING,   "renamed",                           "text",   False,
     "a program that names it by its old name no longer compiles"),
    ("declaration-changed", BREAKING,   "declaration changed",               "text",   False,
     "calls written against the old declaration no longer match"),
    ("type-changed",        BREAKING,   "type changed",                      "text",   False,
     "reads and assignments of the old type no longer fit"),
    ("superclass-changed",  BREAKING,   "superclass changed",                "text",   False,
     "what a program may do with an instance and where it may pass one changes"),
    ("made-read-only",      BREAKING,   "made read-only",                    None,     False,
     "assignments no longer compile"),
    ("made-assign-only",    BREAKING,   "can no longer be read or called",   None,     False,
     "readings and calls no longer compile"),
    ("fixed-result-changed", BREAKING,  "fixed result changed",              "text",   False,
     "the same call now gives another value, or an assignment now does something or no longer does: "
     "a program compiles as before but no longer behaves as it did"),
    ("acts-changed",        BREAKING,   "what it does changed (acts: note)", "text",   False,
     "the author's words on what the function does changed: a program that relied on what it did "
     "compiles as before but may no longer behave as it did; only the two texts tell a new behaviour "
     "from a rewording"),
    ("added",               COMPATIBLE, "added",                             None,     False,
     "programs that did without it are untouched"),
    ("made-assignable",     COMPATIBLE, "made assignable",                   None,     False,
     "programs that did without assigning it are untouched"),
    ("made-readable",       COMPATIBLE, "can now be read or called",         None,     False,
     "programs that did without reading or calling it are untouched"),
    ("data-size-changed",   COMPATIBLE, "instance data size changed",        "bytes",  True,
     "the host allocates each instance's data from the size the loaded plugin registers and tells "
     "the plugin where it starts (dataOffset); programs never see the layout"),
    ("slot-offset-changed", COMPATIBLE, "slot offset changed",               "number", True,
     "the host finds a property's slot (or hands the word to the plugin's accessors) from the "
     "record it holds; programs name the property, never its offset"),
    ("accessor-changed",    COMPATIBLE, "accessors changed",                 "text",   True,
     "whether the host keeps the value in a slot or calls the plugin's functions is the record's "
     "business; a program reads and assigns the property the same way"),
    ("lifecycle-changed",   COMPATIBLE, "registered",                        "yes-no", True,
     "the host calls the constructor and destructor itself when it makes and frees an instance; "
     "programs never call them by name"),
    ("order-changed",       COMPATIBLE, "moved in the registration order",   "record", True,
     "programs find classes, members and globals by name (overloads by their parameters), not by "
     "their place; the host accepts a class only after its superclass, which plugin-inspect checks"),
    ("moved-to-superclass", COMPATIBLE, "moved to a superclass",             "text",   False,
     "instances of the class still have the member, inherited from the superclass that now "
     "registers it"),
    ("group-changed",       COMPATIBLE, "group changed",                     "group",  True,
     "a property's group only sorts it in the development environment's lists; programs name "
     "properties without their group"),
]}

# A note that gives a fixed result, as the notes format words it (docs/notes-format.md); a report
# carries any other note without its "acts: " prefix.
FIXED_NOTE = re.compile(r"(?:returns (?:false|true|nil|0\.0|-?[0-9]+)|does nothing|no function)"
                        r"(?:; assignment does nothing)?")


def note_kind(old, new):
    """The kind of change between two notes of one member, or None when they are the same."""
    if old == new:
        return None
    fixed = any(note is not None and FIXED_NOTE.fullmatch(note) for note in (old, new))
    return "fixed-result-changed" if fixed else "acts-changed"


# One change: which member of which class, extension or of the plugin itself (its global methods,
# its list of classes and extensions) changed, and from what to what.
#   scope: "class", "extension" or "plugin"; owner: the class or host class name (None for the
#   plugin); member_kind: "class", "extension", "property", "method", "event", "global method" or
#   None when the change is of the owner itself; member: its name or declaration.
Change = namedtuple("Change", "kind scope owner member_kind member old new")


class InputError(Exception):
    """An input that is not a plugin or a report of one: exit EXIT_ERROR."""


class UsageError(Exception):
    """A command line the tool cannot follow: exit EXIT_USAGE."""


# ---- Reading the inputs ---------------------------------------------------------------------------

def load(path, inspect_command, notes=None, notes_option="--notes"):
    """The report of the DLL or report file at path, checked for the fields the comparison reads; a
    DLL is inspected with the notes file `notes` when one is given (by notes_option)."""
    try:
        with open(path, "rb") as f:
            data = f.read(report_check.MAX_BYTES + 1)
    except OSError as e:
        raise InputError(f"{path}: cannot read it: {e.strerror}")
    if data[:2] == b"MZ":
        data = inspect(path, inspect_command, notes)
    elif notes:
        raise UsageError(f"{notes_option} names the notes of a DLL, and {path} is a report: it carries the notes "
                         "it was made with")
    try:
        report = report_check.parse(data, path)
    except report_check.ReportError as e:
        raise InputError(f"neither a DLL nor a JSON report: {e}") from None
    report = unwrap(report, path)
    found = report_check.report_format(report)
    if found is not None and found < report_check.schema()[report_check.FORMAT_FIELD]:
        report = upgrade(report, path, inspect_command)
    check_report(report, path)
    return report


def upgrade(report, path, inspect_command):
    """A report of an earlier format with this format's fields, as plugin-inspect's grammar reads
    its declarations (`CMD --upgrade-report FILE`)."""
    if not inspect_command:
        raise UsageError(f"{path} is a report of format {report_check.report_format(report)}: give the command "
                         "that upgrades it (--inspect-command or VRK_INSPECT_COMMAND)")
    with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8") as old:
        json.dump(report, old, ensure_ascii=False)
        old.flush()
        data = run_inspect(shlex.split(inspect_command) + ["--upgrade-report", old.name], path,
                           f"cannot upgrade the report {path}")
    try:
        return report_check.parse(data, path)
    except report_check.ReportError as e:
        raise InputError(f"{path}: its upgrade is no report: {e}") from None


def unwrap(document, path):
    """The one report of a vrk-inspect --json document; a plain report as it is."""
    if not isinstance(document, dict) or "plugins" not in document:
        return document
    plugins = document["plugins"]
    if not isinstance(plugins, list) or len(plugins) != 1 or not isinstance(plugins[0], dict):
        count = len(plugins) if isinstance(plugins, list) else "no list of"
        raise InputError(f"{path}: a vrk-inspect document of {count} plugins: compare one plugin at a time")
    entry = plugins[0]
    if entry.get("exitCode") != 0 or not isinstance(entry.get("report"), dict):
        raise InputError(f"{path}: {entry.get('file')} was not inspected (exit {entry.get('exitCode')})"
                         + (f": {entry['error']}" if entry.get("error") else ""))
    return entry["report"]


def inspect(dll, inspect_command, notes=None):
    if not inspect_command:
        raise UsageError(f"{dll} is a DLL: give the command that makes its report "
                         "(--inspect-command or VRK_INSPECT_COMMAND)")
    with_notes = ["--notes", os.path.abspath(notes)] if notes else []
    return run_inspect(shlex.split(inspect_command) + ["--json"] + with_notes + ["--", os.path.abspath(dll)], dll,
                       f"cannot inspect {dll}" + (f" with the notes {notes}" if notes else ""))


def run_inspect(command, path, failed):
    """What the command prints. When it fails: `failed`, and why in the command's own last line on
    standard error, without the name its messages go by or the file it names first (which command
    ran, and its exit status, are the comparison's business, not the reader's)."""
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True)
    except OSError as e:
        raise InputError(f"{path}: cannot run {command[0]}: {e.strerror}")
    if done.returncode != 0:
        said = done.stderr.decode("utf-8", "replace").strip().splitlines()
        raise InputError(failed + (f": {own_words(said[-1], path)}" if said else ""))
    return done.stdout


def own_words(line, path):
    """A line of the inspect command without its leading program name and the file it is about."""
    line = re.sub(r"^[\w.-]+: ", "", line, count=1)
    for name in (os.path.abspath(path), path):
        if line.startswith(name + ": "):
            return line[len(name) + 2:]
    return line


def check_report(report, where):
    try:
        report_check.check_report(report, where)
    except report_check.ReportError as e:
        raise InputError(str(e)) from None
    if report.get("findings"):
        raise InputError(f"{where}: the plugin's records do not hold together: {report['findings'][0]}")


# ---- Comparing ------------------------------------------------------------------------------------

def declared_name(record):
    """The name a member's declaration gives, as plugin-inspect's grammar read it; a declaration
    that does not read (a report with findings, which is refused) is its whole text."""
    declared = record.get("declared")
    return declared["name"] if declared else record["declaration"]


def method_name(record):
    """The name a member declares; the language's names are not case-sensitive."""
    return declared_name(record).lower()


def keyed(items, key):
    """Items by key; a key that repeats (two records with one declaration) gets a count."""
    out, seen = {}, {}
    for item in items:
        k = key(item)
        seen[k] = seen.get(k, 0) + 1
        out[(k, seen[k])] = item
    return out


def match(old_items, new_items, key, related=None, shape=None, elsewhere=None):
    """Pairs old items with new ones: first by key (the same item); of the rest, with what
    `elsewhere` finds for them outside the table (the same member, now inherited), by `related` (the
    same member with a changed declaration), then by an equal `shape` found once on each side (the
    same member renamed). Returns (same, moved, changed, renamed, removed, added), each in old
    order (added in new order)."""
    old, new = keyed(old_items, key), keyed(new_items, key)
    same = [(old[k], new[k]) for k in old if k in new]
    removed = [old[k] for k in old if k not in new]
    added = [new[k] for k in new if k not in old]
    moved = [(o, elsewhere(o)) for o in removed if elsewhere and elsewhere(o)]
    removed = [o for o in removed if not (elsewhere and elsewhere(o))]

    def pair(by, unique):
        """Pairs of a removed item and an added one with equal `by`, each found by a keyed lookup:
        the first added one left; with `unique`, only where that value is on one item each side."""
        if not by:
            return []
        waiting, alike = {}, {}
        for n in added:
            waiting.setdefault(by(n), collections.deque()).append(n)
        for r in removed:
            alike[by(r)] = alike.get(by(r), 0) + 1
        pairs, left, taken = [], [], set()
        for o in removed:
            candidates = waiting.get(by(o))
            if candidates and not (unique and (len(candidates) > 1 or alike[by(o)] > 1)):
                n = candidates.popleft()
                pairs.append((o, n))
                taken.add(id(n))
            else:
                left.append(o)
        removed[:] = left
        added[:] = [n for n in added if id(n) not in taken]
        return pairs

    changed = pair(related, unique=False)
    renamed = pair(shape, unique=True)
    return same, moved, changed, renamed, removed, added


def first_moved(same):
    """Of the items in both tables (pairs of (item, index), in old order), the first that moved: one
    outside the longest run that kept its order (an increasing run of new positions, found in
    n log n). Returns it with its record numbers, or None."""
    now = [n for (_, (_, n)) in same]
    ends, length = [], []   # the smallest last position of a run of each length; each run's length
    for position in now:
        k = bisect.bisect_left(ends, position)
        ends[k:k + 1] = [position]
        length.append(k)
    # Of the longest runs, the one that ends first, each item before it the first one that can:
    # of the items whose runs are one shorter, the new positions fall as the old ones rise.
    of_length = [[] for _ in ends]
    for i, k in enumerate(length):
        of_length[k].append(i)
    kept = set()
    if now:
        i = of_length[-1][0]
        kept.add(i)
        for k in range(len(ends) - 2, -1, -1):
            items = of_length[k]
            lo, hi = 0, len(items)
            while lo < hi:
                mid = (lo + hi) // 2
                if now[items[mid]] < now[i]:
                    hi = mid
                else:
                    lo = mid + 1
            i = items[lo]
            kept.add(i)
    for i, ((item, was), (_, position)) in enumerate(same):
        if i not in kept:
            return item, was + 1, position + 1
    return None


class Comparison:
    def __init__(self, notes=False):
        self.changes = []
        self.notes = notes   # whether both sides' notes are compared

    def note(self, kind, scope, owner, member_kind, member, old=None, new=None):
        self.changes.append(Change(kind, scope, owner, member_kind, member, old, new))

    def members(self, scope, owner, member_kind, old_items, new_items, key, name=None, shape=None, compare=None,
                inherited=None):
        """One table of members (or of classes): what was removed, renamed, changed, added, and
        moved; `compare` looks into the pairs that are the same item; `inherited` finds a member
        that a class now inherits (the superclass and its record), or None."""
        def numbered(items):
            return [(item, i) for i, item in enumerate(items)]

        same, moved_up, changed, renamed, removed, added = match(
            numbered(old_items), numbered(new_items), lambda p: key(p[0]),
            related=name and (lambda p: name(p[0])), shape=shape and (lambda p: shape(p[0])),
            elsewhere=inherited and (lambda p: inherited(key(p[0]))))
        for (o, _), (n, _) in same:
            if compare:
                compare(scope, owner, o, n)
        for (o, _), (superclass, n) in moved_up:
            self.note("moved-to-superclass", scope, owner, member_kind, key(o), owner, superclass)
            if compare:
                compare(scope, owner, o, n)
        for (o, _), (n, _) in changed:
            self.note("declaration-changed", scope, owner, member_kind, key(o), key(o), key(n))
            if compare:
                compare(scope, owner, o, n, declaration_changed=True)
        for (o, _), (n, _) in renamed:
            self.note("renamed", scope, owner, member_kind, key(o), key(o), key(n))
        for (o, _) in removed:
            self.note("removed", scope, owner, member_kind, key(o), old=key(o))
        for (n, _) in added:
            self.note("added", scope, owner, member_kind, key(n), new=key(n))
        moved = first_moved(same)
        if moved:
            item, was, now = moved
            self.note("order-changed", scope, owner, member_kind, key(item), was, now)

    # -- The plugin ---------------------------------------------------------------------------------

    def plugins(self, old, new):
        self.new_classes = {c["name"]: c for c in new["classes"]}
        self.members("plugin", None, "class", old["classes"], new["classes"], key=lambda c: c["name"],
                     shape=class_shape, compare=self.classes)
        self.members("plugin", None, "extension", merged_extensions(old), merged_extensions(new),
                     key=lambda x: x["name"], compare=self.extensions)
        self.members("plugin", None, "global method", old["globalMethods"], new["globalMethods"],
                     key=lambda m: m["declaration"], name=method_name,
                     shape=declaration_shape, compare=self.methods)

    def classes(self, scope, owner, old, new):
        name = old["name"]
        if old["superclass"] != new["superclass"]:
            self.note("superclass-changed", "class", name, None, None, old["superclass"], new["superclass"])
        if old["dataSize"] != new["dataSize"]:
            self.note("data-size-changed", "class", name, None, None, old["dataSize"], new["dataSize"])
        for part in ("constructor", "destructor"):
            if old[part] != new[part]:
                self.note("lifecycle-changed", "class", name, part, None, old[part], new[part])
        self.members("class", name, "property", old["properties"], new["properties"], key=lambda p: p["name"],
                     shape=property_shape, compare=self.properties,
                     inherited=lambda k: self.inherited(new, "properties", lambda p: p["name"] == k))
        self.class_methods("class", name, old, new,
                           inherited=lambda k: self.inherited(new, "methods", lambda m: m["declaration"] == k))
        self.members("class", name, "event", old["events"], new["events"], key=lambda e: e["declaration"],
                     name=method_name, shape=declaration_shape,
                     inherited=lambda k: self.inherited(new, "events", lambda e: e["declaration"] == k))

    def inherited(self, new_class, table, wanted):
        """The superclass of new_class (in the new version) nearest to it whose `table` holds a
        record that is `wanted`, with that record; or None."""
        seen = set()
        name = new_class["superclass"]
        while name in self.new_classes and name not in seen:
            seen.add(name)
            found = next((item for item in self.new_classes[name][table] if wanted(item)), None)
            if found is not None:
                return name, found
            name = self.new_classes[name]["superclass"]
        return None

    def extensions(self, scope, owner, old, new):
        self.class_methods("extension", old["name"], old, new)

    def class_methods(self, scope, owner, old, new, inherited=None):
        self.members(scope, owner, "method", old["methods"], new["methods"], key=lambda m: m["declaration"],
                     name=method_name, shape=declaration_shape, compare=self.methods,
                     inherited=inherited)

    def properties(self, scope, owner, old, new):
        name = old["name"]
        if old["type"] != new["type"]:
            self.note("type-changed", scope, owner, "property", name, old["type"], new["type"])
        self.access(scope, owner, "property", name, old, new)
        if accessors(old) != accessors(new) and old["assignable"] == new["assignable"]:
            self.note("accessor-changed", scope, owner, "property", name, accessors(old), accessors(new))
        if old["param"] != new["param"]:
            self.note("slot-offset-changed", scope, owner, "property", name, old["param"], new["param"])
        if old["group"] != new["group"]:
            self.note("group-changed", scope, owner, "property", name, old["group"], new["group"])
        self.notes_of(scope, owner, "property", name, old, new)

    def methods(self, scope, owner, old, new, declaration_changed=False):
        member_kind = "global method" if scope == "plugin" else "method"
        label = new["declaration"] if declaration_changed else old["declaration"]
        if old["callable"] and not new["callable"]:
            self.note("made-assign-only", scope, owner, member_kind, label, "callable", "assign-only")
        elif new["callable"] and not old["callable"]:
            self.note("made-readable", scope, owner, member_kind, label, "assign-only", "callable")
        self.access(scope, owner, member_kind, label, old, new)
        self.notes_of(scope, owner, member_kind, label, old, new)

    def notes_of(self, scope, owner, member_kind, member, old, new):
        """A changed fixed result or acts: note of a property, method or global method."""
        kind = self.notes and note_kind(old.get("onWindows"), new.get("onWindows"))
        if kind:
            self.note(kind, scope, owner, member_kind, member, old.get("onWindows"), new.get("onWindows"))

    def access(self, scope, owner, member_kind, member, old, new):
        if old["assignable"] and not new["assignable"]:
            self.note("made-read-only", scope, owner, member_kind, member, "assignable", "read-only")
        elif new["assignable"] and not old["assignable"]:
            self.note("made-assignable", scope, owner, member_kind, member, "read-only", "assignable")


def merged_extensions(report):
    """Extensions by host class: two records extending one host class add to the same class."""
    merged = {}
    for x in report["extensions"]:
        merged.setdefault(x["name"], {"name": x["name"], "methods": []})["methods"].extend(x["methods"])
    return list(merged.values())


def declaration_shape(record):
    """A declaration without its name, as written: what stays when a member is only renamed."""
    return record["declaration"][len(declared_name(record)):]


def property_shape(p):
    return (p["type"], p["assignable"], p["getter"], p["setter"], p["param"])


def class_shape(c):
    """A class without its name: what stays when a class is only renamed."""
    return (c["superclass"], c["dataSize"],
            tuple(property_shape(p) + (p["name"],) for p in c["properties"]),
            tuple((m["declaration"], m["callable"], m["assignable"]) for m in c["methods"]),
            tuple(e["declaration"] for e in c["events"]))


def accessors(p):
    return f"getter {p['getter']}, setter {p['setter']}"


def carries_notes(report):
    """Whether the report was made with --notes, and so carries each record's note."""
    return bool(report.get("notesFile"))


def notes_compared(old, new):
    return carries_notes(old) and carries_notes(new)


def notes_line(old, new):
    """What the comparison says of the notes when only one side carries them; else None."""
    if carries_notes(old) == carries_notes(new):
        return None
    side = "old" if carries_notes(old) else "new"
    return (f"notes: only the {side} version's report carries notes (made with --notes): none compared; "
            "give both sides notes to compare fixed results and acts: notes")


def compare(old, new):
    comparison = Comparison(notes=notes_compared(old, new))
    comparison.plugins(old, new)
    return comparison.changes


def breaking_changes(changes):
    return [c for c in changes if KINDS[c.kind].impact == BREAKING]


def exit_status(changes):
    status = EXIT_CHANGE if changes else 0
    if breaking_changes(changes):
        status |= EXIT_BREAKING
    return status


# ---- Output ---------------------------------------------------------------------------------------

def shown(text):
    """A text from a plugin (or a path) in double quotes and on one line (one_line), with the quotes
    and backslashes inside it escaped as well, so that no text can break a line or forge one."""
    return '"' + one_line(text.replace("\\", "\\\\").replace('"', '\\"')) + '"'


def value_text(value, how):
    if how == "bytes":
        return f"{value} bytes"
    if how == "record":
        return f"record {value}"
    if how == "yes-no":
        return "yes" if value else "no"
    if how == "group" and value is None:
        return "no group"
    if value is None:
        return "none"
    return shown(value) if isinstance(value, str) else str(value)


def where_text(change):
    owner = {"class": f"class {shown(change.owner or '')}",
             "extension": f"extension of {shown(change.owner or '')}",
             "plugin": ""}[change.scope]
    member = ""
    if change.member_kind:
        member = change.member_kind + (f" {shown(change.member)}" if change.member is not None else "")
    return ", ".join(part for part in (owner, member) if part)


def change_line(change):
    kind = KINDS[change.kind]
    line = f"{kind.impact:<11} {where_text(change)}: {kind.says}"
    if kind.shows:
        line += f": {value_text(change.old, kind.shows)} -> {value_text(change.new, kind.shows)}"
    return line


def text_output(old_source, new_source, old, new, changes):
    lines = [f"old: {shown(old['plugin'])} from {shown(old_source)}",
             f"new: {shown(new['plugin'])} from {shown(new_source)}"]
    lines += [change_line(c) for c in changes]
    breaking = len(breaking_changes(changes))
    if changes:
        lines.append(f"{len(changes)} change{'s' if len(changes) != 1 else ''}, {breaking} breaking")
    else:
        lines.append("no changes")
    if notes_line(old, new):
        lines.append(notes_line(old, new))
    # Why each kind of change is what it is, once per kind.
    for heading, wanted in (("breaking, as a program sees them:", lambda k: k.impact == BREAKING),
                            ("compatible, as the host resolves them by itself:", lambda k: k.host),
                            ("compatible:",
                             lambda k: k.impact == COMPATIBLE and not k.host)):
        kinds = [kind for kind, row in KINDS.items() if wanted(row) and any(c.kind == kind for c in changes)]
        if kinds:
            lines.append(heading)
        lines += [f"  {KINDS[kind].says}: {KINDS[kind].why}" for kind in kinds]
    return "\n".join(lines) + "\n"


def json_output(old_source, new_source, old, new, changes):
    document = {
        "old": {"source": old_source, "plugin": old["plugin"]},
        "new": {"source": new_source, "plugin": new["plugin"]},
        "changes": [{"impact": KINDS[c.kind].impact, "kind": c.kind, "scope": c.scope, "owner": c.owner,
                     "memberKind": c.member_kind, "member": c.member, "old": c.old, "new": c.new,
                     "why": KINDS[c.kind].why} for c in changes],
        "notes": {"old": carries_notes(old), "new": carries_notes(new), "compared": notes_compared(old, new)},
        "breaking": len(breaking_changes(changes)),
        "exitStatus": exit_status(changes),
    }
    return json.dumps(document, indent=2) + "\n"


# ---- Command line ---------------------------------------------------------------------------------

class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(message)


def make_parser():
    # The name its messages go by: plugin-diff, or the command that runs it (vrk-inspect --diff).
    parser = Parser(prog=os.environ.get("VRK_DIFF_COMMAND_NAME") or "plugin-diff",
                    description="What a new version of a plugin changes for the programs that use it. Exit status: "
                                "1 an error, 2 a usage error, 4 a change, 8 a breaking change (with 4).")
    parser.add_argument("old", metavar="OLD", help="the old version: a plugin DLL or its plugin-inspect --json report")
    parser.add_argument("new", metavar="NEW", help="the new version, the same way")
    parser.add_argument("--json", action="store_true", help="print the changes as one JSON document")
    parser.add_argument("--old-notes", metavar="FILE",
                        help="the old DLL's notes file, passed as --notes to its inspection: both sides with notes "
                             "compare each fixed result and acts: note")
    parser.add_argument("--new-notes", metavar="FILE", help="the new DLL's notes file, the same way")
    parser.add_argument("--inspect-command", metavar="CMD", default=os.environ.get("VRK_INSPECT_COMMAND"),
                        help="the command that prints a DLL's report when given the DLL and --json "
                             "(default: VRK_INSPECT_COMMAND)")
    return parser


def main(argv):
    try:
        args = make_parser().parse_args(argv)
        old = load(args.old, args.inspect_command, args.old_notes, "--old-notes")
        new = load(args.new, args.inspect_command, args.new_notes, "--new-notes")
    except UsageError as e:
        print(f"{make_parser().prog}: {one_line(str(e))}\n{make_parser().format_usage()}", end="", file=sys.stderr)
        return EXIT_USAGE
    except InputError as e:
        print(f"{make_parser().prog}: {one_line(str(e))}", file=sys.stderr)
        return EXIT_ERROR
    changes = compare(old, new)
    write = json_output if args.json else text_output
    sys.stdout.buffer.write(write(args.old, args.new, old, new, changes).encode("utf-8"))
    return exit_status(changes)


if __name__ == "__main__":
    sys.exit(tool_output.run(main, sys.argv[1:], "plugin-diff: ", EXIT_ERROR))
