"""Members of made-up plugin-inspect --json reports, for the Python tools' tests.

Each declaration is composed from its parts, so that its "declared" is what plugin-inspect's
grammar gives for it (the name, the parameters, the result and where each type stands) without
anything here reading a declaration."""

FORMAT = 2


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
    return text, {"kind": kind, "name": name, "parameters": [{"name": p, "type": t} for p, t in params],
                  "result": result, "typesAt": types_at}


def method(name, params=(), result=None, callable_=True, assignable=False, note=None, kind="method", **shape):
    text, record = declared(kind, name, params, result, **shape)
    return {"declaration": text, "callable": callable_, "assignable": assignable, "onWindows": note,
            "declared": record}


def global_method(name, params=(), result=None, **fields):
    return method(name, params, result, kind="global", **fields)


def event(name, params=(), note=None, **shape):
    text, record = declared("event", name, params, **shape)
    return {"declaration": text, "onWindows": note, "declared": record}


def prop(name, type_="Integer", param=0, group=None, getter="standard", setter="standard", note=None):
    return {"name": name, "type": type_, "group": group, "assignable": setter != "none", "getter": getter,
            "setter": setter, "param": param, "onWindows": note,
            "declared": {"kind": "property", "name": name, "parameters": [], "result": type_, "typesAt": []}}


def redeclare(record, kind, name, params=(), result=None, **shape):
    """The record with another declaration, in place."""
    record["declaration"], record["declared"] = declared(kind, name, params, result, **shape)
    return record
