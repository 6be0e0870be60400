"""Records of made-up plugin-inspect --json reports, for the Python tools' tests.

Each record has the fields a test gives it and every other field the report's schema says a
report always has, at its default, so that a field added to the report changes no fixture. Each
declaration is composed from its parts, so that its "declared" is what plugin-inspect's grammar
gives for it (the name, the parameters, the result and where each type stands) without anything
here reading a declaration."""

import json

import report_check

SCHEMA = report_check.schema()
FORMAT = SCHEMA["reportFormat"]
DEFAULTS = {"text": "", "integer": 0, "flag": False, "list": [], "record": {}}


def record(kind, /, **fields):
    """A record of the kind: the fields given, then each field a report always has at its default
    (null where it may be null); a field a report may leave out stays out unless given."""
    out = {}
    for field in SCHEMA["records"][kind]:
        name = field["name"]
        if name in fields:
            out[name] = fields.pop(name)
        elif not field["optional"]:
            out[name] = None if field["null"] else json.loads(json.dumps(DEFAULTS[field["type"]]))
    if fields:
        raise KeyError(f"a {kind} has no field {', '.join(sorted(fields))}")
    return out


def report(**fields):
    return record("report", reportFormat=FORMAT, **fields)


def class_record(name, **fields):
    return record("class", name=name, **fields)


def extension(name, methods):
    return record("extension", name=name, methods=methods)


def declared(kind, name, params=(), result=None, parens=None, sep=", "):
    """(declaration text, "declared" record): `name(p as T, ...) as R`; parens=True writes "()"
    for no parameters; sep is the text between parameters."""
    text, types_at = name, []
    if params or parens:
        text += "("
        for i, (param, type_name) in enumerate(params):
            text += (sep if i else "") + param + " as "
            types_at.append(len(text))
            text += type_name
        text += ")"
    if result:
        text += " as "
        types_at.append(len(text))
        text += result
    return text, record("declared", kind=kind, name=name, result=result, typesAt=types_at,
                        parameters=[record("parameter", name=p, type=t) for p, t in params])


def method(name, params=(), result=None, callable_=True, assignable=False, note=None, kind="method", **shape):
    text, read = declared(kind, name, params, result, **shape)
    return record("method", declaration=text, callable=callable_, assignable=assignable, onWindows=note,
                  declared=read)


def global_method(name, params=(), result=None, **fields):
    return method(name, params, result, kind="global", **fields)


def event(name, params=(), note=None, **shape):
    text, read = declared("event", name, params, **shape)
    return record("event", declaration=text, onWindows=note, declared=read)


def prop(name, type_="Integer", param=0, group=None, getter="standard", setter="standard", note=None):
    return record("property", name=name, type=type_, group=group, assignable=setter != "none", getter=getter,
                  setter=setter, param=param, onWindows=note,
                  declared=record("declared", kind="property", name=name, result=type_))


def redeclare(record, kind, name, params=(), result=None, **shape):
    """The record with another declaration, in place."""
    record["declaration"], record["declared"] = declared(kind, name, params, result, **shape)
    return record
