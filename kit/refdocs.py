#!/usr/bin/python3
"""Writes the user reference of the plugins: docs/reference/<Plugin>.md for each plugin, the index
docs/reference/README.md, the page for plugin authors docs/reference/plugin-authors.md, and
docs/reference.html, the whole reference in one self-contained file.

Input: for each plugin, the report of `plugin-inspect --json --notes tests/interface/<Plugin>.txt
<Plugin>.dll`: what the DLL registers, each declaration as plugin-inspect's grammar read it, and the
notes file's note on each record. The notes file itself is not read here: its path only names it
in messages.

    refdocs.py write   --wording FILE --json-dir DIR --interface-dir DIR --docs-dir DIR [--tests-dir DIR] PLUGIN...
    refdocs.py check   --wording FILE --json-dir DIR --interface-dir DIR --docs-dir DIR [--tests-dir DIR] PLUGIN...
    refdocs.py plugin  --json FILE --out-dir DIR

Its parts: pages.py (what every page shares, and the one loop that writes or checks the files),
any_plugin.py (the pages of any plugin), html_file.py (the one HTML file); here, this tree's pages
and the commands. The words of this tree's own plugins are a table of their own (--wording: this
tree's tools/refdocs/wording.py), loaded from its path; the kit ships the generator without them.

With --tests-dir, every test that the generator's hand-worded sentences name must exist there.
"write" writes only files whose text changed, each one whole (a failure leaves every file as it
was), and names each file it changed. "check" writes nothing and fails when a file is not what
"write" would make. "plugin" writes the pages of any plugin, not only this
tree's (the kit's vrk-docs runs it): <Plugin>.md, the index README.md and reference.html, each note
shown as its notes file words it.
"""

import argparse
import collections
import html
import os
import re
import runpy
import sys
from types import SimpleNamespace

import tool_output
from any_plugin import any_plugin_files
from html_file import one_file, page_key
from pages import (A_TO_Z, AUTHORS, HTML_NAME, INDEX, DocsError, anchor, checked_report, class_member_ids,
                   declaration_md, declared_parameters, declared_result, declared_types, entry_points_text, global_ids,
                   md_escape, md_text, member_name, number_word, plural, slug, stale, table, write_all)
from program_check import Words, check_data

# ---- The model: every plugin's report, with the wording applied --------------------------------


class Plugin:
    def __init__(self, name, report, notes_path):
        self.name, self.report, self.notes_path = name, report, notes_path
        self.classes = report['classes']
        self.extensions = report['extensions']
        self.globals = report['globalMethods']
        self.page = f'{name}.md'


class Reference:
    """All plugins, and where each class is documented; wording is the table of their words."""

    def __init__(self, plugins, wording):
        self.plugins, self.wording = plugins, wording
        self.class_home = {}
        for p in plugins:
            for c in p.classes:
                if c['name'] in self.class_home:
                    raise DocsError(f'class {c["name"]} is registered by both '
                                    f'{self.class_home[c["name"]].name} and {p.name}')
                self.class_home[c['name']] = p
        self.by_name = {c['name']: c for p in plugins for c in p.classes}

    def link(self, type_name, from_page):
        """Markdown for a type name: a link when it is a class of these plugins."""
        home = self.class_home.get(type_name)
        if home is None:
            return md_escape(type_name)
        target = f'#{slug(type_name)}' if home.page == from_page else f'{home.page}#{slug(type_name)}'
        return f'[{type_name}]({target})'

    def declaration(self, record, from_page):
        """A member's declaration as a program writes it, its name in bold and each class type linked."""
        return declaration_md(record, lambda type_name: self.link(type_name, from_page))

    def types_used(self, plugin):
        """Every type name that a plugin's declarations and properties name."""
        names = set()
        for c in plugin.classes + plugin.extensions:
            for p in c.get('properties', []):
                names.add(p['type'])
            for m in c.get('methods', []) + c.get('events', []):
                names.update(declared_types(m))
        for g in plugin.globals:
            names.update(declared_types(g))
        return names

    def needs(self, plugin):
        """{other plugin: [class names it registers that this plugin's declarations use]}."""
        out = {}
        for t in sorted(self.types_used(plugin)):
            home = self.class_home.get(t)
            if home is not None and home is not plugin:
                out.setdefault(home.name, []).append(t)
        return out

    def ancestors(self, cls):
        chain, seen = [], {cls['name']}
        while cls.get('superclass'):
            parent = self.by_name.get(cls['superclass'])
            if parent is None or parent['name'] in seen:
                break
            chain.append(parent)
            seen.add(parent['name'])
            cls = parent
        return chain

    def subclasses(self, name):
        return [c for c in self.by_name.values() if c.get('superclass') == name]


def _proved(wording_of, where):
    """A member's wording, which must name the tests behind it (see wording.RULE_PROOFS)."""
    if not wording_of['proof']:
        raise DocsError(f'{where}: no test proves its words; name one in tools/refdocs/wording.py')
    return wording_of


def explain_class(wording, plugin, cls, where):
    """The wording of every member of a class, or a DocsError naming the record."""
    note = cls.get('onWindows') or ''
    try:
        class_text = wording.explain_class_note(note)
    except wording.WordingError as e:
        raise DocsError(f'{plugin.notes_path}: {where} {cls["name"]}: {e}; '
                        f'add its words to tools/refdocs/wording.py') from None
    initial = wording.initial_values(note)
    methods, props = [], []
    for i, m in enumerate(cls.get('methods', []), 1):
        try:
            methods.append(_proved(wording.explain_method(m['onWindows'], declared_result(m), m['callable'],
                                                          m['assignable']),
                                   f'{plugin.notes_path}: {where} {cls["name"]}, method {i} "{m["declaration"]}"'))
        except wording.WordingError as e:
            raise DocsError(f'{plugin.notes_path}: {where} {cls["name"]}, method {i} '
                            f'"{m["declaration"]}": {e}; add its words to tools/refdocs/wording.py') from None
    set_by = {}
    for m, w in zip(cls.get('methods', []), methods):
        for prop, value in w['sets']:
            set_by.setdefault(prop, []).append((member_name(m), value))
    for p in cls.get('properties', []):
        try:
            for prop, value in wording.explain_property(p['onWindows'], p)['sets']:
                set_by.setdefault(prop, []).append((f'assigning `{p["name"]}`', value))
        except wording.WordingError:
            pass  # named with its record below
    for i, p in enumerate(cls.get('properties', []), 1):
        try:
            props.append(_proved(wording.explain_property(p['onWindows'], p, initial.get(p['name']),
                                                          set_by.get(p['name'], [])),
                                 f'{plugin.notes_path}: {where} {cls["name"]}, property {i} "{p["name"]}"'))
        except wording.WordingError as e:
            raise DocsError(f'{plugin.notes_path}: {where} {cls["name"]}, property {i} '
                            f'"{p["name"]}": {e}; add its words to tools/refdocs/wording.py') from None
    return class_text, props, methods


def explain_globals(wording, plugin):
    out = []
    for i, g in enumerate(plugin.globals, 1):
        try:
            out.append(_proved(wording.explain_method(g['onWindows'], declared_result(g), g['callable'], False),
                               f'{plugin.notes_path}: global {i} "{g["declaration"]}"'))
        except wording.WordingError as e:
            raise DocsError(f'{plugin.notes_path}: global {i} "{g["declaration"]}": {e}; '
                            f'add its words to tools/refdocs/wording.py') from None
    return out


_FIXED = re.compile(r'^(always |does nothing)')


def _names(names, last='and'):
    return ', '.join(names[:-1]) + f' {last} ' + names[-1] if len(names) > 1 else names[0]


def class_summary(ref, plugin, cls, props, methods):
    """One line: what the class does on Windows."""
    pairs = list(zip(cls.get('methods', []), methods))
    real = [f'{member_name(m)} {w["real"]}' for m, w in pairs if w['real']]
    events = cls.get('events', [])
    failing, error_props = [], []
    for m, w in pairs:
        name = member_name(m)
        for prop, value in w['sets']:
            if value == '-1' and name not in failing:
                failing.append(name)
            if value == '-1' and prop not in error_props:
                error_props.append(prop)
    # What assigning one property does to another: {(property, value): [the properties whose
    # assignment sets it so]}. One set to a fixed value (an error property set to 0) is not kept;
    # one set to a value worked out from the one assigned is kept, with that exception.
    by_others = {}
    for p, w in zip(cls.get('properties', []), props):
        for target, value in w['sets']:
            if target != p['name']:
                by_others.setdefault((target, value), []).append(f'`{p["name"]}`')
    fixed_by_others = {target for target, value in by_others if re.fullmatch(r'-?\d+(?:\.\d+)?', value)}
    kept = [p['name'] for p, w in zip(cls.get('properties', []), props)
            if w['read'].startswith('the value your program last assigned') and p['name'] not in fixed_by_others]
    fixed = [m for m, w in pairs if _FIXED.match(w['text'])]
    parts = []
    if real:
        parts.append('; '.join(real))
    # An event with a note is raised as its row says; one without is never raised.
    silent = [f'`{member_name(e)}`' for e in events if not e.get('onWindows')]
    if silent and len(silent) == len(events):
        parts.append('never raises its event' if len(events) == 1 else f'never raises its {len(events)} events')
    elif silent:
        parts.append(f'never raises {_names(silent)}')
    if failing:
        parts.append(f'{_names(failing)} only set{"s" if len(failing) == 1 else ""} '
                     f'{_names([f"`{p}`" for p in error_props])} to -1 '
                     f'(not available on Windows)')
    if kept and not real:
        what = _names([f'`{k}`' for k in kept]) if len(kept) <= 3 else f'its {len(kept)} properties'
        exceptions = [f'assigning {_names(who, "or")} sets `{target}` to {value}'
                      for (target, value), who in by_others.items() if target in kept]
        parts.append(f'keeps what a program assigns to {what}' +
                     (', except that ' + ' and '.join(exceptions) if exceptions else ''))
    parts += [f'assigning {_names(who, "or")} sets `{target}` to {value}'
              for (target, value), who in by_others.items() if target in fixed_by_others]
    if fixed:
        parts.append(f'{"its other methods" if real or failing else "its methods"} give fixed results or do nothing')
    if not parts and cls.get('properties'):
        parts.append('its properties give fixed results')
    if not parts:
        parts.append(f'everything it has comes from {cls.get("superclass")}')
    text = '; '.join(parts)
    return text[0].upper() + text[1:] + '.'


# ---- Markdown pages -----------------------------------------------------------------------------


def offers(plugin):
    parts = []
    if plugin.classes:
        parts.append(plural(len(plugin.classes), 'class'))
    for e in plugin.extensions:
        parts.append(f'{plural(len(e["methods"]), "method")} added to the host class "{e["name"]}"')
    if plugin.globals:
        parts.append(plural(len(plugin.globals), 'global method'))
    return ', '.join(parts[:-1]) + (' and ' if len(parts) > 1 else '') + parts[-1]


def needs_sentence(ref, plugin, page):
    needs = ref.needs(plugin)
    if not needs:
        return 'Needs no other plugin.'
    parts = []
    for other, types in needs.items():
        types_md = ' and '.join(ref.link(t, page) for t in types)
        parts.append(f'[{other}]({other}.md): its declarations use {types_md} from that plugin, so install '
                     f'{other}.dll too')
    return 'Needs ' + '; '.join(parts) + '.'


def needed_by(ref, plugin):
    users = [p for p in ref.plugins if plugin.name in ref.needs(p)]
    if not users:
        return None
    names = ' and '.join(f'[{p.name}]({p.page})' for p in users)
    return f'Needed by {names}, whose declarations use classes of this plugin.'


def home_sentence(ref, plugin, cls, page):
    """Which DLL a class is in, and which other DLLs a program that uses it must install too: those
    its plugin needs, naming the classes of theirs that this class itself uses."""
    needs = ref.needs(plugin)
    where = f'In `{plugin.name}.dll`'
    if not needs:
        return where + ', which needs no other DLL.'
    types = {p['type'] for p in cls.get('properties', [])}
    for m in cls.get('methods', []) + cls.get('events', []):
        types.update(declared_types(m))
    if cls.get('superclass'):
        types.add(cls['superclass'])
    parts = []
    for other in needs:
        used = sorted(t for t in types if ref.class_home.get(t) is not None and ref.class_home[t].name == other)
        part = f'`{other}.dll` too ([{other}]({other}.md)'
        part += f': this class uses {" and ".join(ref.link(t, page) for t in used)} from it)' if used else ')'
        parts.append(part)
    return where + '; install ' + '; and '.join(parts) + '.'


_SEE = re.compile(r'\b[Ss]ee\b')


def section_links(ref, plugin, owner, markdown, from_page):
    """Markdown of the wording with each "see TITLE" that names one of the owner's sections (a class's
    or host class's, CLASS_DETAILS of the wording) made a link to it on its plugin's page. A "see"
    left that is no link (the verb "can see" aside) stops the generator: every one leads somewhere."""
    target = '' if plugin is None or plugin.page == from_page else plugin.page
    titles = [block['title'] for block in ref.wording.CLASS_DETAILS.get(owner, [])]
    for title in sorted(titles, key=len, reverse=True):
        text = md_escape(title)
        markdown = re.sub(rf'\b([Ss]ee) {re.escape(text)}\b',
                          lambda m: f'{m.group(1)} [{text}]({target}#{slug(title)})', markdown)
    for m in _SEE.finditer(markdown):
        if not markdown.startswith(' [', m.end()) and not markdown[:m.start()].endswith('can '):
            raise DocsError(f'"{markdown[m.start():m.start() + 60]}" names no section of '
                            f'{owner or "its plugin"}; give it a section of its own in tools/refdocs/wording.py')
    return markdown


def words(ref, plugin, owner, text, from_page):
    """A sentence of the wording as Markdown for a page: escaped, its "see"s made links."""
    return section_links(ref, plugin, owner, md_text(text), from_page)


def event_text(event):
    """When an event is raised on Windows: its notes file's words on it, or never."""
    return md_escape(event['onWindows']) if event.get('onWindows') else 'Never raised on Windows.'


def member_anchor_cell(member_id, text):
    return anchor(member_id) + text


def class_section(ref, plugin, cls, explained):
    class_text, props, methods = explained
    page = plugin.page
    ids = class_member_ids(cls)
    out = [f'### {cls["name"]}', '', words(ref, plugin, cls['name'], class_summary(ref, plugin, cls, props, methods),
                                           page), '']
    facts = [home_sentence(ref, plugin, cls, page)]
    parents = ref.ancestors(cls)
    facts.append('Superclass: ' + (ref.link(cls['superclass'], page) if cls.get('superclass') else 'none') + '.')
    subs = ref.subclasses(cls['name'])
    if subs:
        facts.append('Subclasses: ' + ', '.join(ref.link(s['name'], page) for s in subs) + '.')
    if class_text:
        facts.append(words(ref, plugin, cls['name'], class_text, page))
    out += [' '.join(facts), '']
    if cls.get('properties'):
        out += ['**Properties**', '']
        rows = []
        for i, (p, w) in enumerate(zip(cls['properties'], props)):
            rows.append([member_anchor_cell(ids[('property', i)], f'`{p["name"]}`'), ref.link(p['type'], page),
                         words(ref, plugin, cls['name'], w['read'], page),
                         words(ref, plugin, cls['name'], w['assign'], page)])
        out += table(['Property', 'Type', 'Reading it gives', 'Assigning it'], rows) + ['']
    if cls.get('methods'):
        out += ['**Methods**', '']
        rows = [[member_anchor_cell(ids[('method', i)], ref.declaration(m, page)),
                 words(ref, plugin, cls['name'], w['text'], page)]
                for i, (m, w) in enumerate(zip(cls['methods'], methods))]
        out += table(['Declaration', 'On Windows'], rows) + ['']
    if cls.get('events') and not any(e.get('onWindows') for e in cls['events']):
        out += ['**Events**: declared so that a program may handle them; on Windows none of them is ever raised.', '']
        out += [f'- {anchor(ids[("event", i)])}{ref.declaration(e, page)}'
                for i, e in enumerate(cls['events'])] + ['']
    elif cls.get('events'):
        out += ['**Events**: declared so that a program may handle them; when each is raised on Windows, in the '
                'words of its notes file.', '']
        rows = [[member_anchor_cell(ids[('event', i)], ref.declaration(e, page)), event_text(e)]
                for i, e in enumerate(cls['events'])]
        out += table(['Declaration', 'On Windows'], rows) + ['']
    for parent in parents:
        names = []
        if parent.get('properties'):
            names.append('properties ' + ', '.join(f'`{p["name"]}`' for p in parent['properties']))
        if parent.get('methods'):
            seen = []
            for m in parent['methods']:
                n = member_name(m)
                if n not in seen:
                    seen.append(n)
            names.append('methods ' + ', '.join(f'`{n}`' for n in seen))
        if names:
            out += [f'Inherited from {ref.link(parent["name"], page)}: {"; ".join(names)}.', '']
    return out + detail_sections(ref, plugin, cls['name'])


def extension_section(ref, plugin, ext, explained):
    _, _, methods = explained
    page = plugin.page
    ids = class_member_ids(ext)
    these = 'this method' if len(ext['methods']) == 1 else 'these ' + plural(len(ext['methods']), 'method')
    out = [f'### Methods added to {ext["name"]}', '',
           f'The plugin adds {these} to the host class {ext["name"]}. '
           f'In `{plugin.name}.dll`, which needs no other DLL.', '']
    rows = [[member_anchor_cell(ids[('method', i)], ref.declaration(m, page)),
             words(ref, plugin, ext['name'], w['text'], page)]
            for i, (m, w) in enumerate(zip(ext['methods'], methods))]
    return out + table(['Declaration', 'On Windows'], rows) + [''] + detail_sections(ref, plugin, ext['name'])


def detail_sections(ref, plugin, owner):
    """The sections of their own that the wording gives a class or host class."""
    out = []
    for block in ref.wording.CLASS_DETAILS.get(owner, []):
        out += [f'#### {block["title"]}', '']
        out += [section_links(ref, plugin, owner, line, plugin.page) for line in block['lines']] + ['']
    return out


def class_tree(ref, plugin):
    lines = []

    def walk(cls, depth):
        lines.append('  ' * depth + f'- {ref.link(cls["name"], plugin.page)}')
        for sub in ref.subclasses(cls['name']):
            if ref.class_home[sub['name']] is plugin:
                walk(sub, depth + 1)

    for c in plugin.classes:
        if not c.get('superclass') or ref.class_home.get(c['superclass']) is not plugin:
            walk(c, 0)
    return lines


def author_section(ref, plugin):
    """The records one DLL hands to the host, for the page for plugin authors."""
    r = plugin.report
    out = [f'## {plugin.name}', '',
           f'Record version: {r.get("recordVersion")}. Host entry points it may ask for, in order: ' +
           entry_points_text(r) + '. ' + words(ref, None, None, ref.wording.ENTRY_POINTS_ASKED_AGAIN, AUTHORS) +
           f' What a program gets: [{plugin.name}]({plugin.page}).',
           '']
    records = plugin.classes + plugin.extensions
    if records:
        rows = []
        for c in records:
            kind = 'class' if c in plugin.classes else 'extension'
            rows.append([f'`{c["name"]}`', kind, md_escape(c.get('superclass') or '-'), str(c.get('dataSize', 0)),
                         'yes' if c.get('constructor') else 'no', 'yes' if c.get('destructor') else 'no',
                         md_escape(c.get('onWindows') or '-')])
        out += ['Class records, in the order of registration:', '']
        out += table(['Name', 'Record', 'Superclass', 'Data bytes', 'Constructor', 'Destructor', 'Note'], rows) + ['']
    prop_rows = []
    for c in records:
        for p in c.get('properties', []):
            group = 'null' if p['group'] is None else f'"{p["group"]}"'
            prop_rows.append([f'`{c["name"]}`', f'`{p["name"]}`', md_escape(group), p['getter'], p['setter'],
                              str(p['param']), md_escape(p['onWindows'] or '')])
    if prop_rows:
        out += ['Property records (getter and setter: "standard" where the host reads or writes the slot '
                'at offset param in the plugin data itself):', '']
        out += table(['Class', 'Property', 'Group', 'Getter', 'Setter', 'Param', 'Note'], prop_rows) + ['']
    method_rows = []
    for c in records:
        for i, m in enumerate(c.get('methods', []), 1):
            if m['assignable'] or not m['callable']:
                method_rows.append([f'`{c["name"]}`', str(i), f'`{m["declaration"]}`',
                                    'yes' if m['callable'] else 'none', 'yes' if m['assignable'] else 'none',
                                    md_escape(m['onWindows'] or '')])
    if method_rows:
        out += ['Method records with an assignment function or without a function (every other method '
                'record has a function and no assignment function):', '']
        out += table(['Class', '#', 'Declaration', 'Function', 'Assignment function', 'Note'], method_rows) + ['']
    return out


def authors_page(ref):
    out = ['# For plugin authors', '',
           'What each DLL hands to the host when it starts: record numbers, data sizes, slots and the notes of '
           'the notes files, for those who write or check plugins. A program needs none of it: '
           '[the reference](README.md) says what each member does.', '']
    for p in ref.plugins:
        out += author_section(ref, p)
    return '\n'.join(out).rstrip('\n') + '\n'


def assignment_example(plugin):
    """A sentence on methods that can be assigned to, with one of this plugin's as the example,
    or None when the plugin has none."""
    for c in plugin.classes + plugin.extensions:
        for m in c.get('methods', []):
            if m['assignable']:
                params = declared_parameters(m)
                args = f'({", ".join(str(i + 1) for i in range(len(params)))})' if params else ''
                return ('Some methods can also be assigned to, like a property: '
                        f'`x.{member_name(m)}{args} = value` hands '
                        f'{"the arguments and " if args else ""}the value to the plugin. Their rows say what '
                        'assigning does; a row that says nothing of assigning is a method that cannot be assigned to.')
    return None


# What every member that does not act on Windows does, in the words of the pages' introductions.
OTHER_MEMBERS = ('gives a fixed result (nil, false, 0, -1, ...), keeps what your program assigns, changes only '
                 'properties of its own object (its row says which), or does nothing')


def plugin_page(ref, plugin, explained):
    page = plugin.page
    out = [f'# {plugin.name}', '',
           f'`{plugin.name}.dll` gives a program {offers(plugin)}. [All plugins](README.md)', '',
           needs_sentence(ref, plugin, page)]
    nb = needed_by(ref, plugin)
    if nb:
        out[-1] += ' ' + nb
    out.append('')
    real = [(owner, m, w, i) for owner, items in explained_members(plugin, explained) for m, w, i in items if w['real']]
    if real:
        out += ['What acts on Windows itself:', '']
        out += [real_line(ref, plugin, owner, m, w, i, page) for owner, m, w, i in real] + ['']
        out += [f'Everything else {OTHER_MEMBERS}.', '']
    else:
        out += [f'No member of this plugin does anything with Windows itself: each one {OTHER_MEMBERS}.', '']
    out += ['For a String, nil is no string at all, not the empty string "": where a member tells the two '
            'apart, its row says so.', '']
    example = assignment_example(plugin)
    if example:
        out += [example, '']
    if plugin.classes:
        out += ['## Classes', '', 'Each class under its superclass; the sections below follow the order in which '
                'the plugin registers them.', '']
        out += class_tree(ref, plugin) + ['']
        for c in plugin.classes:
            out += class_section(ref, plugin, c, explained[c['name']])
    if plugin.extensions:
        out += ['## Methods added to host classes', '']
        for e in plugin.extensions:
            out += extension_section(ref, plugin, e, explained[('ext', e['name'])])
    if plugin.globals:
        out += ['## Global methods', '', 'Called without an object.', '']
        rows = [[member_anchor_cell(i, ref.declaration(g, page)), words(ref, plugin, None, w['text'], page)]
                for g, w, i in zip(plugin.globals, explained['globals'], global_ids(plugin))]
        out += table(['Declaration', 'On Windows'], rows) + ['']
    out += ['## For plugin authors', '',
            f'The records `{plugin.name}.dll` hands to the host are on the page '
            f'[for plugin authors]({AUTHORS}#{slug(plugin.name)}).']
    return '\n'.join(out).rstrip('\n') + '\n'


def explained_members(plugin, explained):
    """[((kind, owner name), [(method record, wording, id)])] for classes, extensions and globals."""
    out = []
    for kind, records, key in (('class', plugin.classes, lambda c: c['name']),
                               ('extension', plugin.extensions, lambda e: ('ext', e['name']))):
        for c in records:
            ids = class_member_ids(c)
            out.append(((kind, c['name']), [(m, w, ids[('method', i)]) for i, (m, w)
                                            in enumerate(zip(c.get('methods', []), explained[key(c)][2]))]))
    out.append((('global', None), list(zip(plugin.globals, explained['globals'], global_ids(plugin)))))
    return out


def owner_words(ref, plugin, owner, from_page):
    """"of <class>" or "added to the host class window", linked to its section."""
    kind, name = owner
    if kind == 'class':
        return f'of {ref.link(name, from_page)}'
    if kind == 'extension':
        target = f'#{slug(f"Methods added to {name}")}'
        return f'added to the host class [{name}]({target if plugin.page == from_page else plugin.page + target})'
    target = '#global-methods' if plugin.page == from_page else f'{plugin.page}#global-methods'
    return f'a [global method]({target})'


def member_link(plugin, member_id, text, from_page):
    return f'[{text}]({"" if plugin.page == from_page else plugin.page}#{member_id})'


def real_line(ref, plugin, owner, m, w, member_id, from_page):
    name = member_link(plugin, member_id, md_escape(member_name(m)), from_page)
    what = words(ref, plugin, owner[1], w['real'], from_page)
    return f'- **{name}**, {owner_words(ref, plugin, owner, from_page)}: {what}'


def explain_plugin(ref, plugin):
    explained = {}
    for c in plugin.classes:
        explained[c['name']] = explain_class(ref.wording, plugin, c, 'class')
    for e in plugin.extensions:
        explained[('ext', e['name'])] = explain_class(ref.wording, plugin, e, 'extension')
    explained['globals'] = explain_globals(ref.wording, plugin)
    return explained


def sentence(text):
    return text[0].upper() + text[1:] + ('' if text.endswith('.') else '.')


def index_name(record, overloaded):
    """A member's name in the index; an overload shows its parameters' names to tell it apart."""
    name = md_escape(member_name(record))
    if not overloaded:
        return name
    return f'{name}({", ".join(md_escape(p["name"]) for p in declared_parameters(record))})'


def index_rows(ref, explained):
    """(sort key, [name, kind, class, plugin, one line]) for every class and member of every plugin."""
    rows = []

    def add(name, cells):
        rows.append(((name.lower(), name, cells[2], cells[3]), cells))

    for p in ref.plugins:
        plugin_cell = f'[{p.name}]({p.page})'
        for kind, records, key in (('class', p.classes, lambda c: c['name']),
                                   ('extension', p.extensions, lambda e: ('ext', e['name']))):
            for c in records:
                _, props, methods = explained[p.name][key(c)]
                ids = class_member_ids(c)
                if kind == 'class':
                    owner = ref.link(c['name'], INDEX)
                    add(c['name'], [ref.link(c['name'], INDEX), 'class', '-', plugin_cell,
                                    words(ref, p, c['name'], class_summary(ref, p, c, props, methods), INDEX)])
                    method_kind = 'method'
                else:
                    owner = f'[{c["name"]}]({p.page}#{slug("Methods added to " + c["name"])})'
                    method_kind = 'method added to a host class'
                for i, (prop, w) in enumerate(zip(c.get('properties', []), props)):
                    one_line = w['read'] + ('; read-only' if prop['setter'] == 'none' else '')
                    add(prop['name'], [member_link(p, ids[('property', i)], md_escape(prop['name']), INDEX),
                                       'property', owner, plugin_cell,
                                       words(ref, p, c['name'], sentence(one_line), INDEX)])
                counts = collections.Counter(member_name(m) for m in c.get('methods', []))
                for i, (m, w) in enumerate(zip(c.get('methods', []), methods)):
                    name = member_name(m)
                    text = index_name(m, counts[name] > 1)
                    add(name, [member_link(p, ids[('method', i)], text, INDEX), method_kind, owner, plugin_cell,
                               words(ref, p, c['name'], sentence(w['text']), INDEX)])
                for i, e in enumerate(c.get('events', [])):
                    name = member_name(e)
                    add(name, [member_link(p, ids[('event', i)], md_escape(name), INDEX), 'event', owner,
                               plugin_cell, event_text(e)])
        counts = collections.Counter(member_name(g) for g in p.globals)
        for g, w, member_id in zip(p.globals, explained[p.name]['globals'], global_ids(p)):
            name = member_name(g)
            add(name, [member_link(p, member_id, index_name(g, counts[name] > 1), INDEX),
                       'global method', '-', plugin_cell, words(ref, p, None, sentence(w['text']), INDEX)])
    rows.sort(key=lambda r: r[0])
    return [cells for _, cells in rows]


def index_page(ref, explained):
    out = ['# Reference of the VRK plugins', '',
           'Every class, property, method, event and global method that the '
           f'{number_word(len(ref.plugins))} plugins give a program, '
           'with what it does on Windows. To find a member by its name: '
           f'[every class and member, A to Z](#{slug(A_TO_Z)}).', '',
           '## What acts on Windows', '',
           f'Only these members do something with Windows itself; everything else {OTHER_MEMBERS}.', '']
    for p in ref.plugins:
        for owner, items in explained_members(p, explained[p.name]):
            for m, w, member_id in items:
                if w['real']:
                    out.append(real_line(ref, p, owner, m, w, member_id, INDEX) + f' ([{p.name}]({p.page}))')
    out += ['', '## The plugins', '']
    for p in ref.plugins:
        out.append(f'- [{p.name}]({p.page}): {offers(p)}')
    out += ['', '## Which plugin needs which', '']
    any_needs = False
    for p in ref.plugins:
        needs = ref.needs(p)
        for other, types in needs.items():
            any_needs = True
            out.append(f'- [{p.name}]({p.page}) needs [{other}]({other}.md): its declarations use ' +
                       ' and '.join(ref.link(t, 'README.md') for t in types) +
                       f' from {other}. Install both: those declarations name classes that only {other} '
                       f'registers.')
    alone = [p.name for p in ref.plugins if not ref.needs(p)]
    if alone:
        out.append(f'- {", ".join(alone[:-1]) + " and " + alone[-1] if len(alone) > 1 else alone[0]} '
                   f'need{"s" if len(alone) == 1 else ""} no other plugin.')
    if not any_needs:
        out.append('- No plugin needs another.')
    out += ['', f'## {A_TO_Z}', '',
            'Each class and each of its own members (inherited members are listed under the class that '
            'declares them), each method added to a host class and each global method.', '']
    out += table(['Name', 'Kind', 'Class', 'Plugin', 'On Windows'], index_rows(ref, explained))
    hosts = [(e, p) for p in ref.plugins for e in p.extensions]
    if hosts:
        out += ['', '## Host classes the plugins add methods to', '']
        rows = []
        for e, p in sorted(hosts, key=lambda x: x[0]['name'].lower()):
            methods = explained[p.name][('ext', e['name'])][2]
            real = sum(1 for w in methods if w['real'])
            what = f'{plural(len(e["methods"]), "method")}'
            what += (f', {real} of them act on Windows' if real else
                     ', with a fixed result' if len(e['methods']) == 1 else ', all with fixed results')
            rows.append([f'[{e["name"]}]({p.page}#{slug("Methods added to " + e["name"])})',
                         f'[{p.name}]({p.page})', what])
        out += table(['Host class', 'Plugin', 'Methods'], rows)
    out += ['', '## For plugin authors', '',
            f'The records each DLL hands to the host (record numbers, data bytes, slots): '
            f'[For plugin authors]({AUTHORS}).']
    return '\n'.join(out).rstrip('\n') + '\n'


# ---- The single HTML file -----------------------------------------------------------------------

# What the check of a program counts each use as, the first winning where the overloads of one
# name differ.
CHECK_GROUPS = [('acts', 'acts on Windows', 'act on Windows'),
                ('fixed', 'gives a fixed result or does nothing', 'give a fixed result or do nothing'),
                ('never', 'is a handler of an event never raised on Windows',
                 'are handlers of events never raised on Windows')]
CHECK_WORDS = Words(read='Reading it gives', assign='Assigning it', words='On Windows',
                    unlisted='Never raised on Windows.')


def program_check_data(ref, explained):
    """Every member of every plugin for the check of a program: a member that acts on Windows, one
    that does not, and an event, raised as its row says or never."""
    def group(w):
        return 'acts' if w['real'] else 'fixed'

    owners, global_members = [], []
    for p in ref.plugins:
        for records, key in ((p.classes, lambda c: c['name']), (p.extensions, lambda e: ('ext', e['name']))):
            for c in records:
                _, props, methods = explained[p.name][key(c)]
                ids = class_member_ids(c)
                items = [('p', prop, ids[('property', i)], group(w))
                         for i, (prop, w) in enumerate(zip(c.get('properties', []), props))]
                items += [('m', m, ids[('method', i)], group(w))
                          for i, (m, w) in enumerate(zip(c.get('methods', []), methods))]
                items += [('e', e, ids[('event', i)], 'acts' if e.get('onWindows') else 'never')
                          for i, e in enumerate(c.get('events', []))]
                owners.append((c, items))
        global_members += [('m', g, i, group(w))
                           for g, w, i in zip(p.globals, explained[p.name]['globals'], global_ids(p))]
    return check_data(owners, global_members, CHECK_GROUPS, CHECK_WORDS)


def reference_html(ref, pages, version, explained):
    """The one file: its contents, each plugin's page, then the index (which ends with every class and
    member from A to Z, with a field that narrows its rows) and the page for plugin authors."""
    order = [p.page for p in ref.plugins] + [INDEX, AUTHORS]
    toc = ['<nav id="contents">', '<h1>VRK plugins reference</h1>',
           f'<p>Version {html.escape(version)}. One file: every link below stays inside it. To find a member by '
           f'its name: <a href="#index-{slug(A_TO_Z)}">every class and member, A to Z</a>, with a filter. To find '
           f'what each call of a program does on Windows: <a href="#check">check a program</a>.</p>',
           '<h2>Contents</h2>', '<ul>']
    for p in ref.plugins:
        key = page_key(p.page)
        toc.append(f'<li><a href="#{key}">{html.escape(p.name)}</a>')
        items = [(c['name'], slug(c['name'])) for c in p.classes]
        items += [(f'Methods added to {e["name"]}', slug(f'Methods added to {e["name"]}')) for e in p.extensions]
        if p.globals:
            items.append(('Global methods', 'global-methods'))
        toc.append('<ul>' + ' '.join(f'<li><a href="#{key}-{a}">{html.escape(t)}</a></li>' for t, a in items) + '</ul>')
        toc.append('</li>')
    toc += [f'<li><a href="#index">Index</a>: what acts on Windows, which plugin needs which, and '
            f'<a href="#index-{slug(A_TO_Z)}">every class and member, A to Z</a></li>',
            f'<li><a href="#{page_key(AUTHORS)}">For plugin authors</a>: the records each DLL hands to the host</li>',
            '</ul>', '</nav>']
    return one_file(f'VRK plugins {version}: reference', toc, pages, order, program_check_data(ref, explained),
                    index_filter=True)


# ---- Driver -------------------------------------------------------------------------------------

def load_wording(path):
    """The wording tables of this tree's plugins, run from their file: its names as attributes."""
    try:
        return SimpleNamespace(**runpy.run_path(path, run_name='wording'))
    except OSError as e:
        raise DocsError(f'cannot read the wording tables: {e}') from None


def load(names, json_dir, interface_dir, wording):
    plugins = []
    for name in names:
        path = os.path.join(json_dir, f'{name}.json')
        report = checked_report(path)
        plugins.append(Plugin(name, report, os.path.join(interface_dir, f'{name}.txt')))
    return Reference(plugins, wording)


def generate(names, json_dir, interface_dir, version, wording):
    """{path relative to the docs directory: text} for every file of the reference, in the words of the
    wording tables given (a module: tools/refdocs/wording.py)."""
    ref = load(names, json_dir, interface_dir, wording)
    explained = {p.name: explain_plugin(ref, p) for p in ref.plugins}
    pages = {p.page: plugin_page(ref, p, explained[p.name]) for p in ref.plugins}
    pages[INDEX] = index_page(ref, explained)
    pages[AUTHORS] = authors_page(ref)
    files = {f'reference/{page}': text for page, text in pages.items()}
    files[HTML_NAME] = reference_html(ref, pages, version, explained)
    return files


def main(argv):
    parser = argparse.ArgumentParser(prog='refdocs.py', description='writes the user reference of the plugins')
    sub = parser.add_subparsers(dest='command', required=True)
    for command in ('write', 'check'):
        s = sub.add_parser(command)
        s.add_argument('--wording', required=True, help="the wording tables of this tree's plugins (wording.py)")
        s.add_argument('--json-dir', required=True)
        s.add_argument('--interface-dir', required=True)
        s.add_argument('--docs-dir', required=True)
        s.add_argument('--version', required=True)
        s.add_argument('--tests-dir', help='the C++ tests that the hand-worded sentences name (checked when given)')
        s.add_argument('plugins', nargs='+')
    a = sub.add_parser('plugin', help='the pages of any plugin, each note as its notes file words it')
    a.add_argument('--json', required=True, help="the plugin's plugin-inspect --json report")
    a.add_argument('--out-dir', required=True)
    args = parser.parse_args(argv)
    try:
        if args.command == 'plugin':
            for name in write_all(any_plugin_files(args.json), args.out_dir):
                print(f'wrote {os.path.join(args.out_dir, name)}')
            return 0
        wording = load_wording(args.wording)
        if args.tests_dir:
            missing = wording.unproved(args.tests_dir)
            for problem in missing:
                print(f'error: tools/refdocs/wording.py: {problem}', file=sys.stderr)
            if missing:
                return 1
        files = generate(args.plugins, args.json_dir, args.interface_dir, args.version, wording)
        if args.command == 'check':
            out_of_date = stale(files, args.docs_dir)
            for rel in out_of_date:
                print(f'docs/{rel} is out of date: run script/docs', file=sys.stderr)
            return 1 if out_of_date else 0
        changed = write_all(files, args.docs_dir)
        for rel in changed:
            print(f'changed: docs/{rel}')
        if not changed:
            print('every page was already current')
        return 0
    except DocsError as e:
        print(f'error: {e}', file=sys.stderr)
        return 1


if __name__ == '__main__':
    sys.exit(tool_output.run(main, sys.argv[1:], 'error: ', 1))
