"""A plugin-inspect --json report read as outside input, by plugin-diff and by refdocs: bounded in
size and depth, of the format this reader reads, and every field of the type the report's schema
gives it, before either tool uses any of it. A report that is not so is refused with one line
(ReportError); nothing of it is used.

The schema is report-schema.json beside this file: plugin-inspect --report-schema prints it from
the rows its reports are written by, and a test keeps this copy current. It lists each kind of
record's fields, each with its type ("text", "integer", "flag", "list" of "items", "record" of
"items"), whether it may be null and whether a report may leave it out. It is a table of the
rows' own rather than a JSON Schema document: reading one of those would take python3-jsonschema
or a subset read by hand, while these few words are read completely by check_record() below.
"""
import json
import os

MAX_BYTES = 256 << 20   # plugin-inspect refuses a report over 64 MiB; its JSON text is larger
MAX_DEPTH = 16          # a report nests 8 deep (a declaration's parameters); a vrk-inspect document around it, 3 more
SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "report-schema.json")
FORMAT_FIELD = "reportFormat"
TYPES = {"text": str, "integer": int, "flag": bool}


class ReportError(Exception):
    """A report that cannot be used: the one line that says why."""


class OlderReport(ReportError):
    """A report of an earlier format: plugin-inspect --upgrade-report gives it this format's fields."""


_schema = None


def schema():
    """The schema beside this file, read once."""
    global _schema
    if _schema is None:
        with open(SCHEMA_PATH, encoding="utf-8") as f:
            _schema = json.load(f)
    return _schema


def report_format(report):
    """The format a report names; 1 for a report from before reports named one; None for what is
    no report or names no number."""
    value = report.get(FORMAT_FIELD, 1) if isinstance(report, dict) else None
    return value if isinstance(value, int) and not isinstance(value, bool) else None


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


def fits(value, field):
    """Whether value is of the field's type (null only where the field may be)."""
    if value is None:
        return field["null"]
    kind = field["type"]
    if kind == "list":
        return isinstance(value, list)
    if kind == "record":
        return isinstance(value, dict)
    if kind == "integer":
        return isinstance(value, int) and not isinstance(value, bool)
    return isinstance(value, TYPES[kind])


def check_record(record, kind, where):
    if not isinstance(record, dict):
        raise ReportError(f"{where}: not a plugin-inspect --json report: a {kind} is not an object")
    records = schema()["records"]
    for field in records[kind]:
        name = field["name"]
        if name not in record and field["optional"]:
            continue
        value = record.get(name)
        if name not in record or not fits(value, field):
            raise ReportError(f"{where}: not a plugin-inspect --json report: a {kind} without a valid \"{name}\"")
        items = field.get("items")
        if value is None or items is None:
            continue
        for item in (value if field["type"] == "list" else [value]):
            if items in records:
                check_record(item, items, where)
            elif not fits(item, {"type": items, "null": False}):
                raise ReportError(f"{where}: not a plugin-inspect --json report: a {kind}'s \"{name}\" "
                                  "holds an item of the wrong type")


def check_report(report, where):
    """Refuses a report of another format than this reader's, or in which any field is missing or
    of the wrong type."""
    if isinstance(report, dict):
        found, current = report_format(report), schema()[FORMAT_FIELD]
        if found is None:
            raise ReportError(f"{where}: not a plugin-inspect --json report: a report without a valid "
                              f"\"{FORMAT_FIELD}\"")
        if found > current:
            raise ReportError(f"{where}: a report of format {found}, newer than format {current}, the newest "
                              "this reader reads")
        if found < current:
            raise OlderReport(f"{where}: a report of format {found}, from an earlier plugin-inspect: "
                              "upgrade it with --upgrade-report")
    check_record(report, "report", where)
    return report
