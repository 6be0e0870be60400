"""What the reference generator's pages share, for this tree's plugins (refdocs.py) and any
plugin's (any_plugin.py): the page names, the escaping of every text and the anchors, the
Markdown tables, the report's check as the pages take it, and the one loop that writes the files
whose text changed or says which those are.
"""

import html
import os
import re
import tempfile

import report_check
from one_line import one_line

INDEX = 'README.md'


AUTHORS = 'plugin-authors.md'


A_TO_Z = 'Every class and member, A to Z'


HTML_NAME = 'reference.html'


class DocsError(Exception):
    pass


def slug(text):
    """The anchor a Markdown viewer gives a heading: lower case, blanks to '-', other marks
    dropped. Headings of these pages hold only letters, digits and blanks."""
    text = re.sub(r'[^\w\- ]', '', text.strip().lower())
    return re.sub(r'[ ]+', '-', text)


def md_escape(text):
    """Plain text for a Markdown line, heading or table cell: nothing in it can start markup, a
    link or raw HTML, nor end its cell or line. Control characters (line breaks among them) and the
    line and paragraph separators are first shown as plugin-inspect shows them (one_line: \\n,
    \\xNN, \\uNNNN); then Markdown's marks, the escapes' backslashes among them, are escaped, and <, >
    and & written as entities (a backslash does not keep raw HTML out of every Markdown)."""
    text = one_line(text)
    text = re.sub(r'([\\`*_\[\]|#!])', r'\\\1', text)
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def md_text(text):
    """A sentence of the wording, escaped, its `names` kept as code."""
    parts = re.split(r'(`[^`]+`)', text)
    return ''.join(p if p.startswith('`') and p.endswith('`') and len(p) > 1 else md_escape(p) for p in parts)


def anchor(member_id):
    """An empty anchor that a link to a member lands on."""
    return f'<a id="{html.escape(member_id)}"></a>'


def member_ids(owner, names):
    """Ids "Owner.Name" for a list of member names in order; a name's second and later members
    (overloads, or a method named like a property) get "-2", "-3"... so every id stays the same
    as long as the members keep their order."""
    seen, out = {}, []
    for name in names:
        seen[name] = seen.get(name, 0) + 1
        out.append(f'{owner}.{name}' + (f'-{seen[name]}' if seen[name] > 1 else ''))
    return out


def class_member_ids(cls):
    """{('property'|'method'|'event', index): id} for a class's or extension's own members."""
    kinds = [('property', i, p['name']) for i, p in enumerate(cls.get('properties', []))]
    kinds += [('method', i, member_name(m)) for i, m in enumerate(cls.get('methods', []))]
    kinds += [('event', i, member_name(e)) for i, e in enumerate(cls.get('events', []))]
    ids = member_ids(cls['name'], [name for _, _, name in kinds])
    return {(kind, i): member_id for (kind, i, _), member_id in zip(kinds, ids)}


def global_ids(plugin):
    return member_ids(plugin.name, [member_name(g) for g in plugin.globals])


def declaration_md(record, link):
    """A member's declaration as a program writes it: its name in bold, each type it names given to
    link(type name) where the grammar found it, the rest escaped. A declaration that does not read
    by the grammar is shown escaped, as it is."""
    text, declared = record['declaration'].rstrip(), record.get('declared')
    if not declared:
        return md_escape(text) if text else '*(empty)*'
    name = declared['name']
    out, pos = [f'**{md_escape(name)}**'], len(name)
    for at, type_name in zip(declared['typesAt'], declared_types(record)):
        if at >= pos and text[at:at + len(type_name)] == type_name:
            out += [md_escape(text[pos:at]), link(type_name)]
            pos = at + len(type_name)
    out.append(md_escape(text[pos:]))
    return ''.join(out)


def member_name(record):
    """The name a member declares, as plugin-inspect's grammar read it; for a declaration that does
    not read by the grammar, its whole text."""
    declared = record.get('declared')
    return declared['name'] if declared else record['declaration'].strip()


def declared_types(record):
    """The type names a member's declaration names: its parameters' types, then its result's."""
    declared = record.get('declared') or {'parameters': [], 'result': None}
    return [p['type'] for p in declared['parameters']] + ([declared['result']] if declared['result'] else [])


def declared_parameters(record):
    """The parameters a member's declaration names, each {"name", "type"}."""
    return (record.get('declared') or {}).get('parameters', [])


def declared_result(record):
    """The result type a member's declaration names, or None."""
    return (record.get('declared') or {}).get('result')


def table(header, rows):
    lines = ['| ' + ' | '.join(header) + ' |', '|' + '---|' * len(header)]
    lines += ['| ' + ' | '.join(r) + ' |' for r in rows]
    return lines


def number_word(n):
    return ('no', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine')[n] if n < 10 else str(n)


def plural(n, word):
    return f'{n} {word}' if n == 1 else f'{n} {word}s' if not word.endswith('s') else f'{n} {word}es'


def entry_points(report, escape=lambda s: s):
    """Each host entry point the plugin may ask for, in order, as words: start-up's marked, the
    others with where its notes say it asks for them."""
    def one(e):
        marks = []
        if e.get('startUp', True):
            marks.append('start-up')
        if e['requests'] > 1:
            marks.append(f'{e["requests"]} times')
        if not e.get('startUp', True):
            marks.append('on first use' + (f': {e["where"]}' if e.get('where') else ''))
        return escape(e['name']) + ' (' + escape(', '.join(marks)) + ')'
    return [one(e) for e in report.get('entryPointsRequested', [])]


def entry_points_text(report, escape=lambda s: s):
    """The entry points of entry_points() in one sentence's words."""
    return ', '.join(entry_points(report, escape)) or 'none'


def differing(files, docs_dir):
    """The files (paths relative to docs_dir) whose text there is not theirs, or that are missing,
    in order: what "write" writes and "check" reports."""
    out = []
    for rel, text in sorted(files.items()):
        try:
            with open(os.path.join(docs_dir, rel), encoding='utf-8', newline='') as f:
                if f.read() == text:
                    continue
        except FileNotFoundError:
            pass
        out.append(rel)
    return out


stale = differing


def write_all(files, docs_dir):
    """Writes each file whose text changed, whole (a temporary file renamed over the old one)."""
    changed = differing(files, docs_dir)
    for rel in changed:
        path = os.path.join(docs_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix='.' + os.path.basename(path) + '.')
        try:
            with os.fdopen(fd, 'w', encoding='utf-8', newline='') as f:
                f.write(files[rel])
            os.chmod(tmp, 0o644)
            os.replace(tmp, path)
        except BaseException:
            os.unlink(tmp)
            raise
    return changed


def checked_report(path):
    """The report at path, refused in one line unless every field the pages read is of its type."""
    try:
        return report_check.check_report(report_check.read(path), path)
    except report_check.ReportError as e:
        raise DocsError(f'cannot use the report: {e}') from None
