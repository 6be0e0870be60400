"""Reads an expected-interface file (tests/interface/<Plugin>.txt) for the notes the pages show.
Whether the file fits the plugin is judged by the test host and plugin-inspect --notes, not here.

The file holds one line per record, in registration order:

    version 6
    class "Name" superclass="Base" size=20 constructor=own destructor=none -- what they do
      property 1 "Name" group="G" type="Integer" getter=standard setter=none param=4 -- note
      method 1 "Declaration" function=own assign=none -- note
      event 1 "Declaration"
    extension "window" size=0 constructor=none destructor=none
    global 1 "Declaration" function=own -- note

plus the host entry points the plugin may ask for and the types it uses from other plugins,

    entry "REALUnlockString" -- where it asks for it
    uses "OtherClass" from OtherPlugin

plus '#' comments and blank lines. Texts are quoted with C escapes. A function word is "own",
"same as <place>", "standard" (the host reads or writes the slot itself) or "none" (null).
"""

import re

_QUOTED = r'"((?:[^"\\]|\\.)*)"'
_RECORD = re.compile(r'^\s*(version|class|extension|property|method|event|global)\b\s*(.*)$')
_ENTRY = re.compile(r'^entry "([^"]+)" -- (.+)$')
_USES = re.compile(r'^uses "([^"]+)" from (\S+)$')
_NUMBER = re.compile(r'^(\d+)\s+')
_FIELD = re.compile(r'(\w+)=(?:' + _QUOTED + r'|(same as [^=]*?|[^\s"]+))(?=\s+\w+=|\s*$)')


class InterfaceError(Exception):
    """The file cannot be read, or says something this reader does not understand."""


def _unescape(text):
    return re.sub(r'\\(.)', lambda m: {'n': '\n', 't': '\t', 'r': '\r'}.get(m.group(1), m.group(1)), text)


class Line:
    """One record line: its kind, number, quoted text, key=value fields and note."""

    def __init__(self, kind, number, text, fields, note, line_number):
        self.kind, self.number, self.text = kind, number, text
        self.fields, self.note, self.line_number = fields, note, line_number

    def word(self, key):
        return self.fields.get(key)


def parse_line(raw, line_number, path):
    record, _, note = raw.partition(' -- ')
    m = _RECORD.match(record)
    if not m:
        raise InterfaceError(f'{path}:{line_number}: not a record line: {raw.strip()}')
    kind, rest = m.group(1), m.group(2).strip()
    number = None
    text = None
    if kind == 'version':
        if not rest.isdigit():
            raise InterfaceError(f'{path}:{line_number}: "version" needs a number')
        return Line(kind, None, rest, {}, note.strip(), line_number)
    if kind in ('property', 'method', 'event', 'global'):
        n = _NUMBER.match(rest)
        if not n:
            raise InterfaceError(f'{path}:{line_number}: {kind} line without a number')
        number = int(n.group(1))
        rest = rest[n.end():]
    q = re.match(_QUOTED, rest)
    if not q:
        raise InterfaceError(f'{path}:{line_number}: {kind} line without a quoted text')
    text = _unescape(q.group(1))
    rest = rest[q.end():].strip()
    fields = {}
    for f in _FIELD.finditer(rest):
        fields[f.group(1)] = _unescape(f.group(2)) if f.group(2) is not None else f.group(3).strip()
    return Line(kind, number, text, fields, note.strip(), line_number)


class ClassLines:
    def __init__(self, line):
        self.line = line
        self.properties, self.methods, self.events = [], [], []


class ExpectedInterface:
    """The records of one file, grouped the way plugin-inspect --json groups them."""

    def __init__(self, path):
        self.path = path
        self.version = None
        self.classes, self.extensions, self.globals = [], [], []
        self.entries = []  # (name, where)
        self.uses = []     # (type, plugin)
        try:
            with open(path, encoding='utf-8') as f:
                raw_lines = f.read().split('\n')
        except OSError as e:
            raise InterfaceError(f'cannot read {path}: {e.strerror}') from None
        current = None
        for i, raw in enumerate(raw_lines, 1):
            if not raw.strip() or raw.lstrip().startswith('#'):
                continue
            entry, uses = _ENTRY.match(raw.rstrip()), _USES.match(raw.rstrip())
            if entry:
                self.entries.append((entry.group(1), entry.group(2).strip()))
                continue
            if uses:
                self.uses.append((uses.group(1), uses.group(2)))
                continue
            line = parse_line(raw, i, path)
            if line.kind == 'version':
                self.version = line
            elif line.kind in ('class', 'extension'):
                current = ClassLines(line)
                (self.classes if line.kind == 'class' else self.extensions).append(current)
            elif line.kind == 'global':
                self.globals.append(line)
            else:
                if current is None:
                    raise InterfaceError(f'{path}:{i}: a {line.kind} line before any class')
                {'property': current.properties, 'method': current.methods,
                 'event': current.events}[line.kind].append(line)

    def class_note(self, name):
        for c in self.classes + self.extensions:
            if c.line.text == name:
                return c.line.note
        return ''
