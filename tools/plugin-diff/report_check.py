"""A plugin-inspect --json report read as outside input, by plugin-diff and by refdocs: bounded in
size and depth, and every field that either tool reads of the type it must be, before either
uses it. A report that is not so is refused with one line (ReportError); nothing of it is used."""
import json

MAX_BYTES = 256 << 20   # plugin-inspect refuses a report over 64 MiB; its JSON text is larger
MAX_DEPTH = 16          # a report nests 6 deep; a vrk-inspect document around it, 3 more
TEXT = str
MAYBE_TEXT = (str, type(None))

# The fields of each kind of record (report.cpp writes them), with their types; a list field names
# the kind of its items.
FIELDS = {
    "report":    {"plugin": TEXT, "classes": ["class"], "extensions": ["extension"],
                  "globalMethods": ["method"]},
    "class":     {"name": TEXT, "superclass": MAYBE_TEXT, "dataSize": int, "constructor": bool,
                  "destructor": bool, "properties": ["property"], "methods": ["method"], "events": ["event"]},
    "extension": {"name": TEXT, "methods": ["method"]},
    "property":  {"name": TEXT, "type": TEXT, "group": MAYBE_TEXT, "assignable": bool, "getter": TEXT,
                  "setter": TEXT, "param": int},
    "method":    {"declaration": TEXT, "callable": bool, "assignable": bool},
    "event":     {"declaration": TEXT},
}
# Fields a report may leave out, and their types when it has them.
OPTIONAL = {
    "report":   {"recordVersion": (int, type(None)), "findings": [TEXT], "entryPointsRequested": ["entry point"],
                 "recordVersionsAnnounced": [int]},
    "property": {"onWindows": MAYBE_TEXT},
    "method":   {"onWindows": MAYBE_TEXT},
}
ENTRY_POINT = {"name": TEXT, "requests": int}


class ReportError(Exception):
    """A report that cannot be used: the one line that says why."""


def depth(value):
    """How deep value nests (lists and objects), counted without recursion."""
    deepest, todo = 0, [(value, 1)]
    while todo:
        value, level = todo.pop()
        if isinstance(value, (list, dict)):
            deepest = max(deepest, level)
            if level > MAX_DEPTH:
                return level
            todo.extend((v, level + 1) for v in (value.values() if isinstance(value, dict) else value))
    return deepest


def parse(data, where):
    """The JSON value of data (bytes), bounded in size and depth."""
    if len(data) > MAX_BYTES:
        raise ReportError(f"{where}: {len(data)} bytes, more than a report can be ({MAX_BYTES})")
    try:
        value = json.loads(data.decode("utf-8"))
    except UnicodeDecodeError as e:
        raise ReportError(f"{where}: not UTF-8 text (byte {e.start})") from None
    except RecursionError:
        raise ReportError(f"{where}: nested deeper than a report nests") from None
    except ValueError as e:
        raise ReportError(f"{where}: not JSON ({e})") from None
    if depth(value) > MAX_DEPTH:
        raise ReportError(f"{where}: nested deeper than a report nests")
    return value


def read(path):
    """The JSON value of the file at path, bounded as parse() bounds it."""
    try:
        with open(path, "rb") as f:
            data = f.read(MAX_BYTES + 1)
    except OSError as e:
        raise ReportError(f"{path}: cannot read it: {e.strerror}") from None
    return parse(data, path)


def fits(value, kind):
    if isinstance(kind, list):
        return isinstance(value, list)
    if kind is int:
        return isinstance(value, int) and not isinstance(value, bool)
    if isinstance(kind, tuple) and int in kind and isinstance(value, bool):
        return False
    return isinstance(value, kind)


def check_record(record, kind, where):
    fields = ENTRY_POINT if kind == "entry point" else FIELDS[kind]
    if not isinstance(record, dict):
        raise ReportError(f"{where}: not a plugin-inspect --json report: a {kind} is not an object")
    optional = OPTIONAL.get(kind, {})
    for field, types in list(fields.items()) + list(optional.items()):
        if field not in record and field in optional:
            continue
        value = record.get(field)
        if not fits(value, types):
            raise ReportError(f"{where}: not a plugin-inspect --json report: a {kind} without a valid \"{field}\"")
        if isinstance(types, list):
            for item in value:
                if isinstance(types[0], str) and types[0] in FIELDS or types[0] == "entry point":
                    check_record(item, types[0], where)
                elif not fits(item, types[0]):
                    raise ReportError(f"{where}: not a plugin-inspect --json report: a {kind}'s \"{field}\" "
                                      "holds an item of the wrong type")


def check_report(report, where):
    """Refuses a report in which any field either tool reads is missing or of the wrong type."""
    check_record(report, "report", where)
    return report
