"""The pages of any plugin, not only this tree's (vrk-docs), and their one HTML file: its records
as it registers them, with each note of its notes file as the file words it. Nothing here
interprets a note, so no wording table is needed; every text the plugin or its notes give is
escaped, and every anchor is made of safe characters only, so that no text can put markup or a
link into the pages.
"""

import html
import os
import re

from html_file import one_file, page_key
from pages import (A_TO_Z, HTML_NAME, INDEX, anchor, checked_report, declaration_md, entry_points, md_escape,
                   member_ids, member_name, plural, slug, table)
from program_check import Words, check_data


def safe_id(text):
    return re.sub(r'[^A-Za-z0-9_-]', '_', text) or '_'


def plugin_stem(report):
    """The plugin's name without ".dll", as a file name of safe characters."""
    name = os.path.basename(str(report.get('plugin') or 'plugin'))
    name = name[:-4] if name.lower().endswith('.dll') else name
    name = re.sub(r'[^A-Za-z0-9_.-]', '_', name).lstrip('.') or 'plugin'
    # Not the index's own name, nor the key of its section in the one file.
    return name + '_plugin' if name.lower() in ('readme', 'index') else name


class AnyPlugin:
    """One plugin's report, its records' anchors and their notes. Anchors hold a dot, as member ids
    do (see html_file.is_member_id), and never meet: "class.Owner" for a class or host class, "globals.Name"
    for a global method, "Owner.p.Name", "Owner.m.Name" and "Owner.e.Name" for its members; a name
    registered again gets "-2", "-3"...; Owner and Name are the names with every character but a
    letter, a digit, "_" and "-" made "_"."""

    def __init__(self, report):
        self.report = report
        self.name = plugin_stem(report)
        self.page = f'{self.name}.md'
        self.classes, self.extensions = report['classes'], report['extensions']
        self.globals = report['globalMethods']
        owners = [c['name'] for c in self.classes + self.extensions]
        owner_ids = member_ids('class', [safe_id(n) for n in owners])  # "class.X", "class.X-2"
        self.owner_id = {id(c): i for c, i in zip(self.classes + self.extensions, owner_ids)}
        self.member_id = {}
        for c in self.classes + self.extensions:
            owner = self.owner_id[id(c)][len('class.'):]
            for kind, records, name_of in (('p', c.get('properties', []), lambda m: m['name']),
                                           ('m', c.get('methods', []), lambda m: member_name(m)),
                                           ('e', c.get('events', []), lambda m: member_name(m))):
                for m, i in zip(records, member_ids(f'{owner}.{kind}', [safe_id(name_of(m)) for m in records])):
                    self.member_id[id(m)] = i
        for g, i in zip(self.globals, member_ids('globals', [safe_id(member_name(g)) for g in self.globals])):
            self.member_id[id(g)] = i
        self.by_name = {c['name']: c for c in self.classes}

    def class_note(self, cls):
        return cls.get('onWindows') or ''

    def link(self, cls, from_page):
        return f'[{md_escape(cls["name"])}]({"" if from_page == self.page else self.page}#{self.owner_id[id(cls)]})'

    def type_words(self, name, from_page):
        cls = self.by_name.get(name)
        return self.link(cls, from_page) if cls else md_escape(name)


def undefined_types(report):
    """The type names the report lists as named but not defined by the plugin. Its lines are
    plugin-inspect's diagnostics for the reader of the report; made without the notes, they cannot
    say whether another plugin defines the type, so a page shows the name alone, as a fact of this
    plugin, and no line's verdict or guess."""
    names = []
    for line in report.get('undefinedTypes', []):
        found = re.match(r'"(.*?)" \(first named in ', line)
        if found and found.group(1) not in names:
            names.append(found.group(1))
    return names


def note_cell(note):
    return md_escape(note) if note else '-'


def access(record):
    if record.get('callable', True) and record.get('assignable'):
        return 'read and assign' if 'name' in record else 'call and assign'
    if record.get('assignable'):
        return 'assign only'
    if 'name' in record:
        return 'read-only'
    return 'call'


def any_class_lines(plugin, cls, kind):
    page = plugin.page
    title = md_escape(cls['name']) if kind == 'class' else f'Methods added to {md_escape(cls["name"])}'
    out = [f'### {anchor(plugin.owner_id[id(cls)])}{title}', '']
    if kind == 'class':
        superclass = cls.get('superclass')
        facts = ['Superclass: ' + (plugin.type_words(superclass, page) if superclass else 'none') + '.',
                 f'Instance data: {plural(cls.get("dataSize", 0), "byte")}.',
                 f'Constructor: {"yes" if cls.get("constructor") else "no"}; '
                 f'destructor: {"yes" if cls.get("destructor") else "no"}.']
        subs = [c for c in plugin.classes if c.get('superclass') == cls['name']]
        if subs:
            facts.append('Subclasses: ' + ', '.join(plugin.link(c, page) for c in subs) + '.')
        out += [' '.join(facts), '']
    if plugin.class_note(cls):
        out += [f'Note: {md_escape(plugin.class_note(cls))}', '']
    if cls.get('properties'):
        rows = [[anchor(plugin.member_id[id(p)]) + md_escape(p['name']), plugin.type_words(p['type'], page),
                 md_escape(p['group']) if p['group'] is not None else '-', access(p), note_cell(p.get('onWindows'))]
                for p in cls['properties']]
        out += ['**Properties**', ''] + table(['Property', 'Type', 'Group', 'Access', 'Note'], rows) + ['']
    if cls.get('methods'):
        rows = [[anchor(plugin.member_id[id(m)]) + any_declaration(plugin, m, page), access(m),
                 note_cell(m.get('onWindows'))] for m in cls['methods']]
        out += ['**Methods**', ''] + table(['Declaration', 'Access', 'Note'], rows) + ['']
    if cls.get('events'):
        rows = [[anchor(plugin.member_id[id(e)]) + any_declaration(plugin, e, page), note_cell(e.get('onWindows'))]
                for e in cls['events']]
        out += ['**Events**', ''] + table(['Declaration', 'Note'], rows) + ['']
    return out


def any_declaration(plugin, record, page):
    return declaration_md(record, lambda type_name: plugin.type_words(type_name, page))


def any_offers(plugin):
    parts = [plural(len(plugin.classes), 'class')] if plugin.classes else []
    parts += [f'{plural(len(e["methods"]), "method")} added to the host class {md_escape(e["name"])}'
              for e in plugin.extensions]
    if plugin.globals:
        parts.append(plural(len(plugin.globals), 'global method'))
    if not parts:
        return 'nothing'
    return ', '.join(parts[:-1]) + (' and ' if len(parts) > 1 else '') + parts[-1]


def any_plugin_page(plugin):
    r = plugin.report
    out = [f'# {md_escape(plugin.name)}', '',
           f'{md_escape(plugin.name)}.dll registers {any_offers(plugin)}. [Index](README.md)', '',
           f'Record version: {md_escape(str(r.get("recordVersion")))}.', '']
    asked = entry_points(r, md_escape)
    out += (['Host entry points it may ask for, in order:', ''] + [f'- {e}' for e in asked] if asked
            else ['Host entry points it may ask for: none.']) + ['']
    undefined = undefined_types(r)
    if undefined:
        out += [f'Types its declarations name that {md_escape(plugin.name)}.dll does not define, which another '
                'plugin may: ' + ', '.join(f'"{md_escape(t)}"' for t in undefined) + '.', '']
    if r.get('notesFile'):
        out += [f'Each note is the notes file\'s own words on the record ({md_escape(r["notesFile"])}, '
                'after " -- " on its line).', '']
    if plugin.classes:
        out += ['## Classes', '']
        for c in plugin.classes:
            parent = c.get('superclass')
            out.append(f'- {plugin.link(c, plugin.page)}' +
                       (f' (subclass of {plugin.type_words(parent, plugin.page)})' if parent else ''))
        out.append('')
        for c in plugin.classes:
            out += any_class_lines(plugin, c, 'class')
    if plugin.extensions:
        out += ['## Methods added to host classes', '']
        for e in plugin.extensions:
            out += any_class_lines(plugin, e, 'extension')
    if plugin.globals:
        out += ['## Global methods', '', 'Called without an object.', '']
        rows = [[anchor(plugin.member_id[id(g)]) + any_declaration(plugin, g, plugin.page), access(g),
                 note_cell(g.get('onWindows'))] for g in plugin.globals]
        out += table(['Declaration', 'Access', 'Note'], rows) + ['']
    return '\n'.join(out).rstrip('\n') + '\n'


def any_index_page(plugin):
    rows = []
    page = plugin.page
    for kind, records in (('class', plugin.classes), ('host class', plugin.extensions)):
        for c in records:
            owner = plugin.link(c, INDEX)
            if kind == 'class':
                rows.append(((c['name'].lower(), c['name']), [owner, 'class', '-', note_cell(plugin.class_note(c))]))
            for what, items, name_of in (('property', c.get('properties', []), lambda m: m['name']),
                                         ('method', c.get('methods', []), lambda m: member_name(m)),
                                         ('event', c.get('events', []), lambda m: member_name(m))):
                for m in items:
                    name = name_of(m)
                    link = f'[{md_escape(name) or "*(empty)*"}]({page}#{plugin.member_id[id(m)]})'
                    kind_words = what if kind == 'class' else f'{what} added to a host class'
                    rows.append(((name.lower(), name), [link, kind_words, owner, note_cell(m.get('onWindows'))]))
    for g in plugin.globals:
        name = member_name(g)
        rows.append(((name.lower(), name), [f'[{md_escape(name) or "*(empty)*"}]({page}#{plugin.member_id[id(g)]})',
                                            'global method', '-', note_cell(g.get('onWindows'))]))
    rows.sort(key=lambda r: r[0])
    out = [f'# {md_escape(plugin.name)}: index', '',
           f'- [{md_escape(plugin.name)}]({page}): {any_offers(plugin)}', '',
           f'## {A_TO_Z}', '']
    out += table(['Name', 'Kind', 'Class', 'Note'], [cells for _, cells in rows])
    return '\n'.join(out).rstrip('\n') + '\n'


# What the check of a program counts each use as: nothing here reads a note, so only whether the
# member has one.
CHECK_GROUPS = [('noted', 'has a note', 'have a note'), ('unnoted', 'has no note', 'have no note')]
CHECK_WORDS = Words(read='Note', assign='Note', words='Note', unlisted='-')


def any_check_data(plugin):
    """Every member of the plugin for the check of a program."""
    def item(kind, record):
        return (kind, record, plugin.member_id[id(record)], 'noted' if record.get('onWindows') else 'unnoted')

    owners = [(c, [item('p', p) for p in c.get('properties', [])] + [item('m', m) for m in c.get('methods', [])] +
               [item('e', e) for e in c.get('events', [])]) for c in plugin.classes + plugin.extensions]
    global_members = [item('m', g) for g in plugin.globals]
    return check_data(owners, global_members, CHECK_GROUPS, CHECK_WORDS)


def any_plugin_files(report_path):
    """{file name: text} of the pages of any plugin: <Plugin>.md, README.md (the index) and
    reference.html, from its plugin-inspect --json report (each record's note in it when the
    report was made with --notes)."""
    report = checked_report(report_path)
    plugin = AnyPlugin(report)
    pages = {INDEX: any_index_page(plugin), plugin.page: any_plugin_page(plugin)}
    key = page_key(plugin.page)
    toc = ['<nav id="contents">', f'<h1>{html.escape(plugin.name)}: reference</h1>',
           '<p>One file: every link below stays inside it. To find what each call of a program does on Windows, '
           'in the words of the notes: <a href="#check">check a program</a>.</p>', '<ul>',
           f'<li><a href="#index">Index</a> (every class and member: <a href="#index-{slug(A_TO_Z)}">A to Z</a>)</li>',
           f'<li><a href="#{key}">{html.escape(plugin.name)}</a></li>', '</ul>', '</nav>']
    files = dict(pages)
    files[HTML_NAME] = one_file(f'{plugin.name}: reference', toc, pages, [INDEX, plugin.page], any_check_data(plugin))
    return files
