#!/usr/bin/python3
"""The pages of any plugin (refdocs.py plugin, which the kit's vrk-docs runs), from made-up
reports: whatever text a plugin registers or its notes file holds, it is shown as text and cannot
put markup, raw HTML or a link into the Markdown pages or the one HTML file; the anchors stay
unique and every link lands; and the notes format's grammar (docs/notes-format.md) reads every
real notes file of this tree."""

import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

import program_check
from report_fixtures import class_record, event, extension, global_method, method, prop, report

SOURCE = os.environ.get('VRK_SOURCE_DIR', os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
REFDOCS = os.path.join(SOURCE, 'kit', 'refdocs.py')

# Texts a hostile plugin may register, by what each tries.
HOSTILE = {
    'raw HTML': '<script>alert(1)</script>',
    'an image': '<img src=x onerror=alert(1)>',
    'a link after a text': 'Name](javascript:alert(1))',
    'a whole link': '[click](javascript:alert(2))',
    'an autolink': '<javascript:alert(3)>',
    'a table cell': 'A|B|C',
    'a code span': '`x` ``y``',
    'a line break and a heading': 'One\n# Two',
    'a blank line and HTML': 'One\n\n<b>Two</b>',
    'an entity': '&lt;script&gt; &amp;',
    'emphasis': '*x* _y_ **z**',
    'a backslash before a mark': '\\<i>x\\</i>',
    'a carriage return and a tab': 'a\rb\tc',
    'C1 controls, a line separator and an escape sequence': 'a\x85b\x9b31mc\u2028d\x1b[2Je',
}
# How each control character above is shown; the rest of a text is shown as it is.
SHOWN_AS = {'\n': '\\n', '\r': '\\r', '\t': '\\t', '\x85': '\\u0085', '\x9b': '\\u009B', '\u2028': '\\u2028',
            '\x1b': '\\x1B'}


def hostile_report():
    """One class per hostile text: the text as its name, its note, its property's name, type, group
    and note, its method's name, parameter type, result type and note, its event's name; the same as
    an extension's name and a global's name. A plugin can forge its report, so the declarations as
    read are as hostile as their texts."""
    classes = []
    for i, text in enumerate(HOSTILE.values()):
        classes.append(class_record(text, superclass=None if i == 0 else list(HOSTILE.values())[i - 1], dataSize=4,
                                    properties=[prop(text, text, group=text, note=text)],
                                    methods=[method(text, [('x', text)], text, note=text)],
                                    events=[event(text)], onWindows=repr(text)))
    return report(plugin='Hostile<b>|.dll', notesFile=HOSTILE['raw HTML'], recordVersion=6,
                  entryPointsRequested=[{'name': HOSTILE['raw HTML'], 'requests': 1}],
                  classes=classes,
                  extensions=[extension(text, [method(text, note=text)]) for text in HOSTILE.values()],
                  globalMethods=[global_method(text, note=text) for text in HOSTILE.values()])


def write_pages(report):
    out = tempfile.mkdtemp()
    report_path = os.path.join(out, 'report.json')
    with open(report_path, 'w', encoding='utf-8') as f:
        json.dump(report, f)
    args = [sys.executable, REFDOCS, 'plugin', '--json', report_path, '--out-dir', os.path.join(out, 'pages')]
    run = subprocess.run(args, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    pages = {}
    for name in os.listdir(os.path.join(out, 'pages')):
        with open(os.path.join(out, 'pages', name), encoding='utf-8') as f:
            pages[name] = f.read()
    return pages


def without_the_check(page):
    """The one file without the part that checks a program and its two scripts: the same in every
    file, and made of no plugin's text but its data, which its own test reads."""
    assert page.count(program_check.PART) == 1
    with open(program_check.SCRIPT_FILE, encoding='utf-8') as f:
        code = f'<script>\n{f.read()}</script>'
    assert page.count(code) == 1
    page = page.replace(program_check.PART, '').replace(code, '')
    page, data = re.subn(r'<script type="application/json" id="check-data">[^<]*</script>', '', page)
    assert data == 1 and '<script' not in page
    return page


class Tags(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.ids, self.hrefs, self.text = [], [], [], []

    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, dict(attrs)))
        attrs = dict(attrs)
        if 'id' in attrs:
            self.ids.append(attrs['id'])
        if 'href' in attrs:
            self.hrefs.append(attrs['href'])

    def handle_data(self, data):
        self.text.append(data)


# The elements and attributes the pages are made of: nothing a plugin's text could add.
ALLOWED = {'html': {'lang'}, 'head': set(), 'meta': {'charset', 'name', 'content'}, 'title': set(),
           'style': set(), 'body': set(), 'nav': {'id'}, 'section': {'id'}, 'div': {'class', 'id'},
           'h1': {'id'}, 'h2': {'id'}, 'h3': {'id'}, 'h4': {'id'}, 'p': {'class'}, 'ul': set(), 'li': set(),
           'a': {'id', 'href'}, 'strong': set(), 'em': set(), 'table': set(), 'thead': set(), 'tbody': set(),
           'tr': set(), 'th': set(), 'td': {'data-label'}}


class HostileTextTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pages = write_pages(hostile_report())
        cls.page = next(name for name in cls.pages if name not in ('README.md', 'reference.html'))
        cls.parsed = Tags()
        cls.parsed.feed(without_the_check(cls.pages['reference.html']))
        cls.parsed.ids.append('check')   # the part left out, where the contents' link to it lands

    def test_the_plugin_page_has_a_safe_file_name(self):
        self.assertEqual(self.page, 'Hostile_b__.md')

    def test_no_text_adds_an_element_an_attribute_or_a_link(self):
        for tag, attrs in self.parsed.tags:
            with self.subTest(tag=tag, attrs=attrs):
                self.assertIn(tag, ALLOWED)
                self.assertLessEqual(set(attrs), ALLOWED[tag])
        for href in self.parsed.hrefs:
            self.assertRegex(href, r'^#[A-Za-z0-9_.-]+$')

    def test_the_check_of_a_program_holds_every_name_as_data(self):
        """The one file's data for the check of a program is JSON that no text ends early: each
        hostile text is in it as it was registered."""
        page = self.pages['reference.html']
        data = json.loads(re.search(r'<script type="application/json" id="check-data">(.*?)</script>', page, re.S)
                          .group(1))
        names = {m[2] for m in data['members']} | {o[0] for o in data['owners']}
        for what, text in HOSTILE.items():
            with self.subTest(what):
                self.assertIn(text, names)

    def test_every_link_lands_and_every_anchor_is_unique(self):
        ids = self.parsed.ids
        self.assertEqual(len(ids), len(set(ids)), [i for i in ids if ids.count(i) > 1])
        for href in self.parsed.hrefs:
            self.assertIn(href[1:], ids)

    def test_each_text_is_shown_as_it_was_registered(self):
        shown = ''.join(self.parsed.text)
        for what, text in HOSTILE.items():
            with self.subTest(what):
                visible = ''.join(SHOWN_AS.get(c, c) for c in text)
                self.assertIn(visible, shown)

    def test_markdown_tables_keep_their_columns_and_no_text_starts_a_block(self):
        for name in (self.page, 'README.md'):
            lines = self.pages[name].split('\n')
            columns = None
            for line in lines:
                if line.startswith('| ') or line.startswith('|---'):
                    cells = len(re.findall(r'(?<!\\)\|', line)) - 1
                    if line.startswith('|---'):
                        columns = cells
                    elif columns is not None:
                        self.assertEqual(cells, columns, line)
                else:
                    columns = None
                with self.subTest(line=line):
                    # Every line is one the generator starts: a heading, a list item, a table row,
                    # a paragraph of its own words, or blank.
                    self.assertRegex(line, r'^(#{1,4} \S|- |\| |\|---|\*\*|[A-Z]|$)')
            # Raw HTML, or a bracket or parenthesis that no backslash escapes, around a hostile link.
            for raw in (r'<(script|img|b|i)\b', r'(?<!\\)\]\(javascript', r'(?<!\\)\[click'):
                self.assertIsNone(re.search(raw, self.pages[name]), f'{name}: {raw}')


class PlainPluginTest(unittest.TestCase):
    def test_a_plugin_with_notes_and_one_without(self):
        def greeter(class_note):
            return report(plugin='Greeter.dll', notesFile=class_note and 'greeter.txt', recordVersion=6,
                          entryPointsRequested=[{'name': 'RegisterPluginVersion', 'requests': 1}],
                          classes=[class_record('Greeter', dataSize=4,
                                                properties=[prop('Count', note="the host's slot")],
                                                methods=[method('Increment', note='adds 1 to Count'),
                                                         method('Increment', [('by', 'Integer')])],
                                                events=[event('Changed', [('count', 'Integer')],
                                                              note=class_note and 'raised after Increment')],
                                                onWindows=class_note)],
                          globalMethods=[global_method('GreeterAvailable', result='Boolean', note='returns true')])
        for name, given in (('with notes', 'says hello'), ('without notes', None)):
            with self.subTest(name):
                pages = write_pages(greeter(given))
                self.assertEqual(sorted(pages), ['Greeter.md', 'README.md', 'reference.html'])
                page = pages['Greeter.md']
                self.assertIn('| <a id="Greeter.m.Increment"></a>**Increment** | call | adds 1 to Count |', page)
                self.assertIn('<a id="Greeter.m.Increment-2"></a>**Increment**(by as Integer)', page)
                # An event's note is on its row, in the page and the index.
                event_note = 'raised after Increment' if given else '-'
                self.assertIn(f'| <a id="Greeter.e.Changed"></a>**Changed**(count as Integer) | {event_note} |', page)
                self.assertIn(f'| event | [Greeter](Greeter.md#class.Greeter) | {event_note} |', pages['README.md'])
                self.assertIn('[Greeter](Greeter.md#class.Greeter)', pages['README.md'])
                self.assertEqual('Note: says hello' in page, given is not None)
                self.assertEqual("the notes file's own words on the record (greeter.txt," in page, given is not None)


class UndefinedTypeTest(unittest.TestCase):
    def test_a_type_defined_nowhere_is_shown_as_not_defined_here_and_no_diagnostic_is_published(self):
        """Without the notes no tool knows whether another plugin defines a type: the report's lines
        (as plugin-inspect writes them now, and as it did) put no guess or verdict into a page."""
        lines = {
            'as reported now': '"Strng" (first named in global method 1) is named but not defined here (did you mean '
                               '"String"?), unless another plugin defines it: a `uses` line in the notes says which',
            'as reported before': '"Strng" (first named in global method 1) is named but not defined here: did you '
                                  'mean "String"?',
        }
        for name, line in lines.items():
            with self.subTest(name):
                pages = write_pages(report(plugin='Misspelt.dll', recordVersion=6, undefinedTypes=[line],
                                           globalMethods=[global_method('Summary', result='Strng', parens=True,
                                                                        note=None)]))
                for page, text in pages.items():
                    for finding in ('did you mean', 'String"', 'unless another plugin', 'not defined here',
                                    'first named in'):
                        self.assertNotIn(finding, text, page)
                self.assertIn('Types its declarations name that Misspelt.dll does not define, which another plugin '
                              'may: "Strng".', pages['Misspelt.md'])
                self.assertIn('**Summary**() as Strng', pages['Misspelt.md'])


class OutputTest(unittest.TestCase):
    def test_output_that_cannot_be_written(self):
        """It names each page it wrote (each run writes new ones) on standard output: a full device
        there is one line and exit 1, a closed pipe a quiet end, whether or not Python's output is
        buffered."""
        out = tempfile.mkdtemp()
        report_path = os.path.join(out, 'report.json')
        with open(report_path, 'w', encoding='utf-8') as f:
            json.dump(report(plugin='P.dll', recordVersion=6,
                             globalMethods=[global_method('PAvailable', result='Boolean')]), f)
        closed_read, closed_write = os.pipe()
        os.close(closed_read)
        self.addCleanup(os.close, closed_write)
        full = os.open('/dev/full', os.O_WRONLY)
        self.addCleanup(os.close, full)
        environment = {k: v for k, v in os.environ.items() if k != 'PYTHONUNBUFFERED'}
        cases = {'a full device': (full, 1, 'error: standard output: No space left on device\n'),
                 'a closed pipe': (closed_write, 128 + 13, '')}
        for name, (stdout, status, stderr) in cases.items():
            for buffering in ({}, {'PYTHONUNBUFFERED': '1'}):
                with self.subTest(name, **buffering):
                    run = subprocess.run([sys.executable, REFDOCS, 'plugin', '--json', report_path,
                                          '--out-dir', tempfile.mkdtemp(dir=out)],
                                         stdout=stdout, stderr=subprocess.PIPE, text=True,
                                         env={**environment, **buffering})
                    self.assertEqual((run.returncode, run.stderr), (status, stderr))


class NotesGrammarTest(unittest.TestCase):
    """docs/notes-format.md's grammar, as a regular expression of its own, matches every line of
    every notes file of this tree: the grammar says what the files hold."""

    def grammar(self):
        with open(os.path.join(SOURCE, 'docs', 'notes-format.md'), encoding='utf-8') as f:
            text = f.read()
        block = re.search(r'```\n(line .*?)```', text, re.S)
        self.assertIsNotNone(block, 'docs/notes-format.md has no grammar block')
        return block.group(1)

    def test_the_grammar_names_every_record_and_word_the_readers_know(self):
        grammar = self.grammar()
        for word in ('version', 'class', 'extension', 'property', 'method', 'event', 'global', '"own"',
                     '"none"', '"standard"', '"same as "', '" -- "', '"acts: "', '"returns "',
                     '"does nothing"', '"no function"', '"; assignment does nothing"'):
            self.assertIn(word, grammar)

    def test_every_real_notes_file_follows_it(self):
        quoted = r'"(?:[^"\\]|\\.)*"'
        function = r'(?:own|none|standard|same as [^=]+?)'
        note = r'(?: -- .+)?'
        record = re.compile(
            rf'^(?:version \d+{note}'
            rf'|(?:class|extension) {quoted}(?: superclass={quoted})? size=\d+ '
            rf'constructor={function} destructor={function}{note}'
            rf'|  property \d+ {quoted}(?: group={quoted})? type={quoted} '
            rf'getter={function} setter={function} param=\d+{note}'
            rf'|  method \d+ {quoted} function={function} assign={function}{note}'
            rf'|  event \d+ {quoted}{note}'
            rf'|global \d+ {quoted} function={function}{note}'
            rf'|entry {quoted} -- .+'
            rf'|uses {quoted} from \S+)$')
        interface = os.path.join(SOURCE, 'tests', 'interface')
        files = [os.path.join(interface, n) for n in os.listdir(interface) if n.endswith('.txt')]
        files.append(os.path.join(SOURCE, 'examples', 'greeter', 'interface', 'GreeterPlugin.txt'))
        for path in files:
            with open(path, encoding='utf-8') as f:
                for number, line in enumerate(f.read().split('\n'), 1):
                    if not line.strip() or line.lstrip().startswith('#'):
                        continue
                    with self.subTest(f'{os.path.relpath(path, SOURCE)}:{number}'):
                        self.assertRegex(line, record)


if __name__ == '__main__':
    unittest.main()
