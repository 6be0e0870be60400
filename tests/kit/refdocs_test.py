#!/usr/bin/python3
"""The user reference: its generator, its links, its index, the one HTML file in a browser, and the
release package that carries it.

Run one group: refdocs_test.py GeneratorTest (CTest runs each group as a test of its own).
The environment gives the places: VRK_SOURCE_DIR, VRK_BUILD_DIR, VRK_BIN_DIR (the built DLLs and
plugin-inspect.exe), VRK_RELEASE (the build's release.txt) and VRK_WINE; PYTHONPATH holds kit/ and
tools/refdocs/ (tests/kit/CMakeLists.txt sets them all).
"""

import collections
import contextlib
import hashlib
import html.parser
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import pages
import refdocs
import wording
from browser import chromium, console_errors
from report_fixtures import class_record, event, global_method, method, prop, redeclare, report

SOURCE = os.environ.get('VRK_SOURCE_DIR', os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
BUILD = os.environ.get('VRK_BUILD_DIR', os.path.join(SOURCE, 'build'))
BIN = os.environ.get('VRK_BIN_DIR', os.path.join(BUILD, 'bin'))
RELEASE = os.environ.get('VRK_RELEASE', os.path.join(BUILD, 'release.txt'))
WINE = os.environ.get('VRK_WINE', 'wine')
DOCS = os.path.join(SOURCE, 'docs')
PAGES = os.path.join(DOCS, 'reference')
HTML_FILE = os.path.join(DOCS, 'reference.html')
WORDING = os.path.abspath(wording.__file__)


def release():
    with open(RELEASE, encoding='utf-8') as f:
        lines = f.read().split('\n')
    return lines[0].split(' ', 1)[1], [line for line in lines[1:] if line]


def inspect_all(out_dir):
    """plugin-inspect --json --notes for every plugin of the build, into out_dir/<Plugin>.json."""
    _, plugins = release()
    for name in plugins:
        notes = os.path.join(SOURCE, 'tests', 'interface', f'{name}.txt')
        run = subprocess.run([WINE, 'plugin-inspect.exe', '--json', '--notes', notes, f'{name}.dll'],
                             cwd=BIN, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        assert run.returncode == 0, f'plugin-inspect failed on {name}: {run.stderr.decode(errors="replace")}'
        with open(os.path.join(out_dir, f'{name}.json'), 'wb') as f:
            f.write(run.stdout)
    return plugins


def read(path):
    with open(path, encoding='utf-8', newline='') as f:
        return f.read()


class Anchors(html.parser.HTMLParser):
    """Every id and every link target of an HTML text, and what would load from elsewhere."""

    def __init__(self, text):
        super().__init__()
        self.ids, self.hrefs, self.outside = [], [], []
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if 'id' in attrs:
            self.ids.append(attrs['id'])
        if tag == 'a' and 'href' in attrs:
            self.hrefs.append(attrs['href'])
        if tag in ('link', 'iframe', 'object', 'embed') or 'src' in attrs:
            self.outside.append(f'<{tag} {attrs}>')


class SeeLinks(html.parser.HTMLParser):
    """Every "see" of an HTML text, each with the link that follows it, and every heading's text by
    its id. `links` are (href, link text), `unlinked` the text around a "see" that no link follows
    (the verb "can see" aside)."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.links, self.unlinked, self.headings = [], [], {}
        self.events, self.heading, self.link = [], None, None
        self.feed(text)
        self.close()
        for i, (kind, value) in enumerate(self.events):
            if kind != 'text':
                continue
            for m in re.finditer(r'\b[Ss]ee\b', value):
                if value[:m.start()].endswith('can '):
                    continue
                following = self.events[i + 1] if i + 1 < len(self.events) else (None, None)
                if value[m.end():] == ' ' and following[0] == 'a':
                    self.links.append(tuple(following[1]))
                else:
                    self.unlinked.append(value[max(0, m.start() - 40):m.end() + 40])

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if re.fullmatch(r'h[1-6]', tag) and 'id' in attrs:
            self.heading = [attrs['id'], '']
        if tag == 'a' and 'href' in attrs:
            self.link = [attrs['href'], '']
            self.events.append(('a', self.link))

    def handle_endtag(self, tag):
        if re.fullmatch(r'h[1-6]', tag) and self.heading:
            self.headings[self.heading[0]] = self.heading[1]
            self.heading = None
        if tag == 'a':
            self.link = None
        self.events.append(('end', tag))

    def handle_data(self, data):
        if self.heading:
            self.heading[1] += data
        if self.link:
            self.link[1] += data
        if self.events and self.events[-1][0] == 'text':
            self.events[-1] = ('text', self.events[-1][1] + data)
        else:
            self.events.append(('text', data))


def rendered_page(path):
    """A Markdown page as Python-Markdown renders it, with heading ids by its own rule."""
    import markdown
    return markdown.markdown(read(path), extensions=['tables', 'toc'])


# ---- The generator on small inputs ---------------------------------------------------------------

FIXTURE_INTERFACE = '''# A plugin of two classes and one global, for the generator's tests.
version 6
class "BaseVRK" size=8 constructor=own destructor=own -- constructor: Lasterror -1; destructor does nothing
  property 1 "Lasterror" type="Integer" getter=standard setter=standard param=0 -- acts: the host's slot
  property 2 "Available" type="Boolean" getter=standard setter=none param=4 \
-- acts: the host's slot, never written: false
  method 1 "Listen" function=own assign=none -- acts: sets Lasterror to -1
  method 2 "Name as string" function=own assign=own -- returns nil; assignment does nothing
  event 1 "Fired(other as OtherVRK)"
class "OtherVRK" superclass="BaseVRK" size=0 constructor=none destructor=none
  method 1 "Peer(index as integer) as BaseVRK" function=own assign=none -- returns nil
global 1 "NewOtherVRK as OtherVRK" function=own -- returns nil
'''


def fixture_report(interface_text):
    """The report plugin-inspect --notes would give for FIXTURE_INTERFACE."""
    return report(
        plugin='FixturePlugin.dll', recordVersion=6,
        entryPointsRequested=[{'name': 'RegisterPluginVersion', 'requests': 1},
                              {'name': 'PluginRegisterClass', 'requests': 1}],
        classes=[
            class_record('BaseVRK', dataSize=8, constructor=True, destructor=True,
                         properties=[prop('Lasterror', 'Integer', 0, note="the host's slot"),
                                     prop('Available', 'Boolean', 4, setter='none',
                                          note="the host's slot, never written: false")],
                         methods=[method('Listen', note='sets Lasterror to -1'),
                                  method('Name', result='string', assignable=True,
                                         note='returns nil; assignment does nothing')],
                         events=[event('Fired', [('other', 'OtherVRK')])],
                         onWindows='constructor: Lasterror -1; destructor does nothing'),
            class_record('OtherVRK', superclass='BaseVRK',
                         methods=[method('Peer', [('index', 'integer')], 'BaseVRK', note='returns nil')])],
        globalMethods=[global_method('NewOtherVRK', result='OtherVRK', note='returns nil')])


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)
        self.json_dir = os.path.join(self.work, 'json')
        self.interface_dir = os.path.join(self.work, 'interface')
        self.docs_dir = os.path.join(self.work, 'docs')
        for d in (self.json_dir, self.interface_dir, self.docs_dir):
            os.makedirs(d)
        self.put_fixture(FIXTURE_INTERFACE, fixture_report(FIXTURE_INTERFACE))

    def put_fixture(self, interface_text, report):
        with open(os.path.join(self.interface_dir, 'FixturePlugin.txt'), 'w') as f:
            f.write(interface_text)
        with open(os.path.join(self.json_dir, 'FixturePlugin.json'), 'w') as f:
            json.dump(report, f)

    def generate(self):
        return refdocs.generate(['FixturePlugin'], self.json_dir, self.interface_dir, '9.9.9', wording)

    def main(self, command, *options, wording_path=WORDING):
        """refdocs.py COMMAND over the fixture, with this tree's wording tables unless told."""
        return refdocs.main([command, '--wording', wording_path, '--json-dir', self.json_dir,
                             '--interface-dir', self.interface_dir, '--docs-dir', self.docs_dir, '--version', '1',
                             *options, 'FixturePlugin'])

    def test_method_notes_become_sentences(self):
        cases = [
            # note, result type, callable, assignable, sentence
            ('returns nil; assignment does nothing', 'CFStringVRK', True, True,
             'always nil; assigning to it has no effect'),
            # A String's nil stays nil: it is not the empty string.
            ('returns nil', 'String', True, False, 'always nil'),
            ('returns false; assignment does nothing', 'boolean', True, True,
             'always false; assigning to it has no effect'),
            ('returns -2', 'integer', True, False, 'always -2'),
            ('does nothing', None, True, False, 'does nothing'),
            ('acts: sets Lasterror to -1; the window is not looked at', None, True, False,
             'only sets `Lasterror` to -1, which means: not available on Windows; ignores its window'),
            ('acts: sets LastError to -1; stores no argument', None, True, False,
             'only sets `LastError` to -1, which means: not available on Windows; ignores its arguments'),
            # A record with no reading function says so, whatever its assignment does.
            ('no function; assignment does nothing', 'string', False, True,
             wording._NO_READING + '; assigning to it has no effect'),
            ('acts: no function; the assignment sets the word at offset 4 to -1',
             'integer', False, True,
             wording._NO_READING + '; assigning to it changes nothing a program can see'),
        ]
        for note, rtype, callable_, assignable, sentence in cases:
            with self.subTest(note=note):
                got = wording.explain_method(note, rtype, callable_, assignable)
                self.assertEqual(got['text'], sentence)

    def test_property_notes_become_reading_and_assigning(self):
        integer = {'name': 'Lasterror', 'type': 'Integer', 'getter': 'standard', 'setter': 'standard'}
        read_only = {'name': 'Available', 'type': 'Boolean', 'getter': 'standard', 'setter': 'none'}
        single = {'name': 'MouseX', 'type': 'Single', 'getter': 'function', 'setter': 'function'}
        text = {'name': 'Error', 'type': 'String', 'getter': 'standard', 'setter': 'standard'}
        point = {'name': 'TabletPoint', 'type': 'CarbonEventsTabletPointVRK', 'getter': 'standard',
                 'setter': 'standard'}
        cases = [
            ("acts: the host's slot", integer, '-1', [('Listen', '-1')],
             'the value your program last assigned (-1 for a new instance; Listen sets it to -1)', 'stores it'),
            ("acts: the host's slot, never written: false", read_only, None, [],
             'always false', 'not possible: read-only'),
            ('acts: keeps the single at 28 bit for bit', single, None, [],
             'the value your program last assigned, exactly (0.0 for a new instance); nothing else changes it',
             'stores it'),
            ('acts: the host keeps it in the Integer slot at offset 4', integer, None, [],
             'the value your program last assigned (0 for a new instance); nothing else changes it', 'stores it'),
            ('acts: the host\'s slot; released by "Close"', text, None, [],
             'the value your program last assigned (nil for a new instance); Close sets it to nil',
             'stores it'),
            ('acts: stored only; released by "Close"', text, None, [],
             'the value your program last assigned (nil for a new instance); Run never reads it, so it changes '
             'nothing in the box (see What Run ignores); Close sets it to nil', 'stores it'),
            ('acts: the host reads the slot; assignment stores it and sets Lasterror to 0', integer, None, [],
             'the value your program last assigned (0 for a new instance); nothing else changes it',
             'stores it and sets `Lasterror` to 0'),
            # An object the destructor does not give back: the row says so instead of "nothing else".
            ("acts: the host's slot; not given back by the destructor", point, None, [],
             'the value your program last assigned (nil for a new instance); destroying the object that holds it '
             'does not give it back to the host', 'stores it'),
        ]
        for note, record, initial, set_by, reading, assigning in cases:
            with self.subTest(note=note):
                got = wording.explain_property(note, record, initial, set_by)
                self.assertEqual((got['read'], got['assign']), (reading, assigning))

    def test_a_note_without_words_is_refused(self):
        with self.assertRaises(wording.WordingError):
            wording.explain_method('acts: frobnicates the window', None, True, False)
        # A clause no rule knows is refused even beside one that has words.
        with self.assertRaises(wording.WordingError):
            wording.explain_method('returns 0; hums a tune', 'integer', True, False)
        with self.assertRaises(wording.WordingError):
            wording.explain_property("acts: the host's slot; glows", {'type': 'Integer', 'setter': 'standard'})
        with self.assertRaises(wording.WordingError):
            wording.explain_class_note('constructor: paints the screen')

    def test_the_alert_tells_a_nil_title_from_an_empty_one(self):
        got = wording.explain_property('acts: read by "Run": the caption, none when nil; released by "Close"',
                                       {'name': 'WindowsTitle', 'type': 'String', 'setter': 'standard'})
        self.assertIn('nil gives no title of the alert\'s own, so Windows shows its default title, while an '
                      'empty string "" gives an empty title bar', got['read'])
        self.assertNotIn('an empty string for', got['read'])

    def test_every_hand_worded_sentence_names_tests_that_exist(self):
        self.assertEqual(wording.unproved(os.path.join(SOURCE, 'tests')), [])
        self.assertGreater(len(wording.proofs()), 30)
        # A test that is renamed or removed is reported with what it proved.
        tests = os.path.join(self.work, 'tests')
        os.makedirs(tests)
        with open(os.path.join(tests, 'one_test.cpp'), 'w') as f:
            f.write('TEST_F(HotKey, LastErrorIsZeroUntilAKeyIsAddedOrRemovedThenMinusOne) {}\n')
        missing = wording.unproved(tests)
        self.assertIn('the note "read by "Run": the icon": no test "RealMessageBox.TypeChoosesTheIcon" under '
                      f'{tests}', missing)
        self.assertTrue(any('RealMessageBox.TypeChoosesTheIcon' in m for m in missing))
        self.assertFalse(any('HotKey.LastErrorIsZero' in m for m in missing))
        # The rules' own tests are looked for too.
        self.assertIn('the rule "fixed result": no test "RegisteredInterface.FixedFunctionsGiveTheirResultsAndChange'
                      f'Nothing" under {tests}', missing)
        with contextlib.redirect_stderr(io.StringIO()) as err:
            code = self.main('check', '--tests-dir', tests)
        self.assertEqual(code, 1)
        self.assertIn('error: tools/refdocs/wording.py: the note "read by "Run": the icon": no test', err.getvalue())

    def test_words_that_no_test_proves_stop_the_generator(self):
        self.assertEqual(wording.explain_method('returns -2', 'integer')['proof'],
                         ('RegisteredInterface.FixedFunctionsGiveTheirResultsAndChangeNothing',))
        saved = dict(wording.RULE_PROOFS)
        self.addCleanup(lambda: (wording.RULE_PROOFS.clear(), wording.RULE_PROOFS.update(saved)))
        wording.RULE_PROOFS['fixed result'] = ()
        with self.assertRaisesRegex(refdocs.DocsError, r'FixturePlugin.txt: class BaseVRK, method 2 "Name as string": '
                                                       r'no test proves its words'):
            self.generate()

    def test_a_see_becomes_a_link_to_its_section_on_every_page(self):
        notes = {'listens for a while': {'call': 'listens for a while (see How listening works); nothing a program '
                                                 'can see', 'proof': ('Fixture.Listens',)}}
        details = [{'title': 'How listening works', 'lines': ['It never starts (see What listening reports).'],
                    'proof': ('Fixture.Listens',)},
                   {'title': 'What listening reports', 'lines': ['Nothing.'], 'proof': ('Fixture.Listens',)}]
        for table, entries in ((wording.NOTES, notes), (wording.CLASS_DETAILS, {'BaseVRK': details})):
            table.update(entries)
            self.addCleanup(lambda table=table, entries=entries: [table.pop(k) for k in entries])
        noted = fixture_report(FIXTURE_INTERFACE)
        noted['classes'][0]['methods'][0]['onWindows'] = 'acts: listens for a while'
        self.put_fixture(FIXTURE_INTERFACE, noted)
        files = self.generate()
        page, index = files['reference/FixturePlugin.md'], files['reference/README.md']
        one_file = files['reference.html']
        self.assertIn('| listens for a while (see [How listening works](#how-listening-works)); nothing a program '
                      'can see |', page)
        self.assertIn('It never starts (see [What listening reports](#what-listening-reports)).', page)
        self.assertIn('Listens for a while (see [How listening works](FixturePlugin.md#how-listening-works)); ', index)
        self.assertIn('see <a href="#FixturePlugin-how-listening-works">How listening works</a>', one_file)
        self.assertIn('<h4 id="FixturePlugin-how-listening-works">How listening works</h4>', one_file)
        # A "see" that names no section of the class leads nowhere: it stops the generator.
        for words in ('listens (see below)', 'listens; see How talking works'):
            with self.subTest(words=words):
                notes['listens for a while']['call'] = words
                with self.assertRaisesRegex(refdocs.DocsError, r'names no section of BaseVRK'):
                    self.generate()

    def test_a_property_that_another_assignment_sets_is_not_said_to_be_kept(self):
        """The class's summary keeps apart what a program assigns and what assigning another property
        sets: an error property set to a fixed value is not "kept"."""
        noted = fixture_report(FIXTURE_INTERFACE)
        noted['classes'][0]['properties'].append(
            prop('Mode', 'Integer', 8, setter='own',
                 note='the host reads the slot; assignment stores it and sets Lasterror to 0'))
        self.put_fixture(FIXTURE_INTERFACE, noted)
        page = self.generate()['reference/FixturePlugin.md']
        summary = page.split('### BaseVRK\n\n', 1)[1].split('\n', 1)[0]
        self.assertEqual(summary, 'Never raises its event; Listen only sets `Lasterror` to -1 (not available on '
                                  'Windows); keeps what a program assigns to `Mode`; assigning `Mode` sets '
                                  '`Lasterror` to 0; its other methods give fixed results or do nothing.')
        self.assertIn('(-1 for a new instance; Listen sets it to -1; assigning `Mode` sets it to 0)', page)

    def test_every_member_has_a_stable_id_and_overloads_a_suffix(self):
        self.assertEqual(pages.member_ids('CFStringVRK', ['Len', 'Compare', 'Compare', 'Find', 'Compare']),
                         ['CFStringVRK.Len', 'CFStringVRK.Compare', 'CFStringVRK.Compare-2', 'CFStringVRK.Find',
                          'CFStringVRK.Compare-3'])
        files = self.generate()
        page = files['reference/FixturePlugin.md']
        for member_id in ('BaseVRK.Lasterror', 'BaseVRK.Available', 'BaseVRK.Listen', 'BaseVRK.Name',
                          'BaseVRK.Fired', 'OtherVRK.Peer', 'FixturePlugin.NewOtherVRK'):
            self.assertIn(f'<a id="{member_id}"></a>', page)
            self.assertIn(f'(FixturePlugin.md#{member_id})', files['reference/README.md'])
            # In the one file the id is the same, and the index links to it.
            self.assertIn(f'<a id="{member_id}"></a>', files['reference.html'])
            self.assertIn(f'href="#{member_id}"', files['reference.html'])

    def test_pages_link_types_list_inherited_members_and_keep_author_facts_apart(self):
        files = self.generate()
        page = files['reference/FixturePlugin.md']
        users, _, pointer = page.partition('## For plugin authors')
        authors = files['reference/plugin-authors.md']
        self.assertIn('[for plugin authors](plugin-authors.md#fixtureplugin)', pointer)
        self.assertIn('[For plugin authors](plugin-authors.md)', files['reference/README.md'])
        # A class type links to its class, in declarations and in events.
        self.assertIn('**Peer**(index as integer) as [BaseVRK](#basevrk)', users)
        self.assertIn('**Fired**(other as [OtherVRK](#othervrk))', users)
        self.assertIn('Inherited from [BaseVRK](#basevrk): properties `Lasterror`, `Available`; '
                      'methods `Listen`, `Name`.', users)
        self.assertIn('Superclass: [BaseVRK](#basevrk).', users)
        self.assertIn('A new instance starts with `Lasterror` -1.', users)
        self.assertIn('In `FixturePlugin.dll`, which needs no other DLL.', users)
        # Offsets, slots and record words stay in the section for plugin authors.
        for word in ('offset', 'slot', 'standard', 'param'):
            self.assertNotIn(word, users.lower(), word)
        self.assertIn('| `BaseVRK` | `Available` | null | standard | none | 4 |', authors)

    def test_index_lists_classes_and_globals_alphabetically(self):
        index = self.generate()['reference/README.md']
        rows = re.findall(r'^\| \[([^\]]+)\][^|]*\| ([a-z ]+) \|', index, re.M)
        self.assertEqual(rows, [('Available', 'property'), ('BaseVRK', 'class'), ('Fired', 'event'),
                                ('Lasterror', 'property'), ('Listen', 'method'), ('Name', 'method'),
                                ('NewOtherVRK', 'global method'), ('OtherVRK', 'class'), ('Peer', 'method')])

    def test_an_event_with_a_note_says_when_it_is_raised(self):
        """An event's note says when it is raised, on its row and in the index; an event without
        one, beside it, is never raised; a class without event notes reads as before."""
        noted = fixture_report(FIXTURE_INTERFACE)
        noted['classes'][0]['events'] = [event('Fired', [('other', 'OtherVRK')], note='raised when a peer *calls*'),
                                         event('Closed')]
        interface = FIXTURE_INTERFACE.replace('  event 1 "Fired(other as OtherVRK)"',
                                              '  event 1 "Fired(other as OtherVRK)" -- raised when a peer *calls*\n'
                                              '  event 2 "Closed"')
        before = self.generate()
        self.put_fixture(interface, noted)
        files = self.generate()
        page, index = files['reference/FixturePlugin.md'], files['reference/README.md']
        self.assertIn('when each is raised on Windows, in the words of its notes file.', page)
        self.assertRegex(page, r'\| <a id="BaseVRK\.Fired"></a>.*\*\*Fired\*\*\(other as \[OtherVRK\]\(#othervrk\)\) '
                               r'\| raised when a peer \\\*calls\\\* \|')
        self.assertRegex(page, r'\| <a id="BaseVRK\.Closed"></a>.*\*\*Closed\*\* \| Never raised on Windows\. \|')
        self.assertIn('raised when a peer \\*calls\\*', index)
        self.assertNotIn('never raises its', (page + index).lower())
        self.assertIn('Never raises `Closed`; Listen', page)
        self.assertIn('on Windows none of them is ever raised.', before['reference/FixturePlugin.md'])
        self.assertIn('Never raised on Windows.', before['reference/README.md'])

    def test_a_needed_plugin_is_named_from_the_declarations(self):
        other_interface = 'version 6\nclass "ListenerVRK" size=0 constructor=none destructor=none\n' \
                          '  method 1 "Peer as OtherVRK" function=own assign=none -- returns nil\n'
        with open(os.path.join(self.interface_dir, 'UserPlugin.txt'), 'w') as f:
            f.write(other_interface)
        user = report(plugin='UserPlugin.dll', recordVersion=6, entryPointsRequested=[],
                      classes=[class_record('ListenerVRK',
                                            methods=[method('Peer', result='OtherVRK', note='returns nil')])])
        with open(os.path.join(self.json_dir, 'UserPlugin.json'), 'w') as f:
            json.dump(user, f)
        files = refdocs.generate(['FixturePlugin', 'UserPlugin'], self.json_dir, self.interface_dir, '1', wording)
        self.assertIn('Needs [FixturePlugin](FixturePlugin.md): its declarations use '
                      '[OtherVRK](FixturePlugin.md#othervrk)', files['reference/UserPlugin.md'])
        self.assertIn('In `UserPlugin.dll`; install `FixturePlugin.dll` too ([FixturePlugin](FixturePlugin.md): '
                      'this class uses [OtherVRK](FixturePlugin.md#othervrk) from it).',
                      files['reference/UserPlugin.md'])
        self.assertIn('Needed by [UserPlugin](UserPlugin.md)', files['reference/FixturePlugin.md'])
        self.assertIn('- [UserPlugin](UserPlugin.md) needs [FixturePlugin](FixturePlugin.md)',
                      files['reference/README.md'])
        self.assertIn('Needs no other plugin.', files['reference/FixturePlugin.md'])

    def test_writing_names_changed_files_and_leaves_the_rest(self):
        files = self.generate()
        self.assertEqual(sorted(refdocs.write_all(files, self.docs_dir)), sorted(files))
        self.assertEqual(refdocs.write_all(files, self.docs_dir), [])
        files['reference/README.md'] += 'more\n'
        self.assertEqual(refdocs.write_all(files, self.docs_dir), ['reference/README.md'])
        self.assertEqual(refdocs.stale(files, self.docs_dir), [])

    def test_an_error_leaves_every_page_as_it_was(self):
        self.assertEqual(self.main('write'), 0)
        before = {n: read(os.path.join(r, n)) for r, _, names in os.walk(self.docs_dir) for n in names}
        report = fixture_report(FIXTURE_INTERFACE)
        redeclare(report['classes'][0]['methods'][1], 'method', 'Title', result='string')  # a page would change
        report['classes'][1]['methods'][0]['onWindows'] = 'acts: melts'           # and no words for this
        self.put_fixture(FIXTURE_INTERFACE, report)
        code = self.main('write')
        self.assertEqual(code, 1)
        after = {n: read(os.path.join(r, n)) for r, _, names in os.walk(self.docs_dir) for n in names}
        self.assertEqual(after, before)

    def test_wording_tables_that_cannot_be_read_stop_it_in_one_line(self):
        missing = os.path.join(self.work, 'no-wording.py')
        with contextlib.redirect_stderr(io.StringIO()) as err:
            code = self.main('write', wording_path=missing)
        self.assertEqual(code, 1)
        self.assertRegex(err.getvalue(), r'^error: cannot read the wording tables: .*no-wording\.py\S*\n\Z')
        self.assertEqual(os.listdir(self.docs_dir), [])


# ---- The checked-in reference ----------------------------------------------------------------------

class CurrentPagesTest(unittest.TestCase):
    """The checked-in pages are what the built DLLs and the notes files give."""

    def test_pages_are_current(self):
        version, plugins = release()
        with tempfile.TemporaryDirectory() as reports:
            inspect_all(reports)
            files = refdocs.generate(plugins, reports, os.path.join(SOURCE, 'tests', 'interface'), version, wording)
            stale = refdocs.stale(files, DOCS)
        self.assertEqual(stale, [], 'out of date (run script/docs): ' + ', '.join(f'docs/{s}' for s in stale))


class IndexTest(unittest.TestCase):
    """The index lists every class and global method the four DLLs register, no more and no fewer."""

    def test_index_matches_the_registrations(self):
        _, plugins = release()
        expected = collections.Counter()
        with tempfile.TemporaryDirectory() as reports:
            inspect_all(reports)
            for name in plugins:
                with open(os.path.join(reports, f'{name}.json'), encoding='utf-8') as f:
                    report = json.load(f)
                for c in report['classes'] + report['extensions']:
                    if c in report['classes']:
                        expected[(c['name'], 'class', '-', name)] += 1
                    for p in c.get('properties', []):
                        expected[(p['name'], 'property', c['name'], name)] += 1
                    kind = 'method' if c in report['classes'] else 'method added to a host class'
                    for m in c.get('methods', []):
                        expected[(refdocs.member_name(m), kind, c['name'], name)] += 1
                    for e in c.get('events', []):
                        expected[(refdocs.member_name(e), 'event', c['name'], name)] += 1
                for g in report['globalMethods']:
                    expected[(refdocs.member_name(g), 'global method', '-', name)] += 1
        index = read(os.path.join(PAGES, 'README.md'))
        section = index.split(f'## {refdocs.A_TO_Z}', 1)[1].split('\n## ', 1)[0]
        rows = re.findall(r'^\| \[([^\]]+)\]\(([^)]*)\) \| ([a-z ]+) \| (?:-|\[([^\]]+)\][^|]*) \| \[([^\]]+)\]',
                          section, re.M)
        listed = collections.Counter((re.sub(r'\(.*', '', name.replace('\\', '')), kind, cls or '-', plugin)
                                     for name, _, kind, cls, plugin in rows)
        self.assertEqual(sorted((listed - expected).elements()), [], 'listed but not registered')
        self.assertEqual(sorted((expected - listed).elements()), [], 'registered but not listed')
        names = [re.sub(r'\(.*', '', name).lower() for name, _, _, _, _ in rows]
        self.assertEqual(names, sorted(names), 'the index is not in alphabetical order')
        self.assertGreater(len(rows), 500)
        # Every member row links to an id of its own, which its plugin's page holds.
        targets = [target for _, target, kind, _, _ in rows if kind != 'class']
        self.assertEqual([t for t, n in collections.Counter(targets).items() if n > 1], [], 'two rows, one id')
        for target in targets:
            page, _, member_id = target.partition('#')
            self.assertIn(f'<a id="{member_id}"></a>', read(os.path.join(PAGES, page)), target)

    def test_index_names_what_acts_on_windows_and_the_dependency(self):
        index = read(os.path.join(PAGES, 'README.md'))
        acts = index.split('## What acts on Windows', 1)[1].split('\n## ', 1)[0]
        members = re.findall(r'\*\*\[(\w+)\]\([^)]*\)\*\*', acts)
        self.assertEqual(sorted(members), sorted(['Run', 'HasMaximizeBoxVRK', 'HasMinimizeBoxVRK', 'HasBorderVRK',
                                                  'IsIconicVRK', 'IsZoomedVRK', 'WinMenuHandleVRK']))
        self.assertRegex(index, r'\[VRKCarbonEventsPlugin\]\(VRKCarbonEventsPlugin.md\) needs '
                                r'\[VRKCFPlugin\]\(VRKCFPlugin.md\): its declarations use '
                                r'\[CFMutableArrayVRK\]\([^)]+\) and \[CFStringVRK\]\([^)]+\)')

    def test_the_timer_is_not_said_to_keep_what_its_setters_change(self):
        """Every setter of the timer sets Lasterror to 0, and assigning Period changes PeriodSeconds: its
        summary, on its page and in the index, says so rather than that it keeps them."""
        page = read(os.path.join(PAGES, 'VRKCarbonEventsPlugin.md'))
        index = read(os.path.join(PAGES, 'README.md'))
        summaries = [page.split('### CarbonEventsTimerVRK\n\n', 1)[1].split('\n', 1)[0],
                     re.search(r'^\| \[CarbonEventsTimerVRK\]\([^)]*\) \| class \| - \| [^|]* \| (.*) \|$', index,
                               re.M).group(1)]
        for summary in summaries:
            self.assertIn('keeps what a program assigns to `Mode` and `PeriodSeconds`, except that assigning '
                          '`Period` sets `PeriodSeconds` to the value divided by 1000; assigning `Mode`, `Period` '
                          'or `PeriodSeconds` sets `Lasterror` to 0', summary)
            self.assertNotIn('assigns to `Lasterror`', summary)

    def test_a_property_that_run_ignores_says_so_on_its_rows(self):
        page = read(os.path.join(PAGES, 'VRKMenuPlugin.md'))
        ignored = page.split('#### What Run ignores', 1)[1].split('\n#', 1)[0].split(' keep what', 1)[0]
        names = re.findall(r'`(\w+)`', ignored)
        self.assertEqual(len(names), 9)
        index = read(os.path.join(PAGES, 'README.md'))
        for name in names:
            with self.subTest(name=name):
                row = re.search(rf'^\| <a id="StandardAlertVRK\.{name}"></a>.*$', page, re.M).group(0)
                index_row = re.search(rf'^\| \[{name}\]\(VRKMenuPlugin\.md#StandardAlertVRK\.{name}\).*$', index,
                                      re.M).group(0)
                for text in (row, index_row):
                    self.assertIn('Run never reads it', text)


class LinksTest(unittest.TestCase):
    """Every link of every page and of reference.html leads to a page and an anchor that exist."""

    def test_every_page_link_resolves(self):
        pages = sorted(n for n in os.listdir(PAGES) if n.endswith('.md'))
        self.assertIn('README.md', pages)
        anchors = {p: Anchors(rendered_page(os.path.join(PAGES, p))) for p in pages}
        broken, count = [], 0
        for page, parsed in anchors.items():
            for href in parsed.hrefs:
                count += 1
                target, _, anchor = href.partition('#')
                target = target or page
                if re.match(r'^[a-z]+:', href) or target not in anchors:
                    broken.append(f'{page}: {href} (no such page)')
                elif anchor and anchor not in anchors[target].ids:
                    broken.append(f'{page}: {href} (no such anchor in {target})')
        self.assertEqual(broken, [])
        self.assertGreater(count, 300)

    def test_every_see_is_a_link_to_the_section_it_names(self):
        """Each "see" of every page and of reference.html leads, by its link, to the heading it names."""
        pages = sorted(n for n in os.listdir(PAGES) if n.endswith('.md'))
        parsed = {p: SeeLinks(rendered_page(os.path.join(PAGES, p))) for p in pages}
        one_file = SeeLinks(read(HTML_FILE))
        wrong = []
        for page, found in list(parsed.items()) + [(refdocs.HTML_NAME, one_file)]:
            wrong += [f'{page}: no link after "see" in "{text}"' for text in found.unlinked]
            for href, text in found.links:
                target, _, anchor = href.partition('#')
                headings = one_file.headings if page == refdocs.HTML_NAME else parsed[target or page].headings
                if headings.get(anchor) != text:
                    wrong.append(f'{page}: see {text} -> {href}, which is the heading {headings.get(anchor)!r}')
        self.assertEqual(wrong, [])
        # The index's rows link across pages, to the plugin's page or into the one file.
        self.assertIn(('VRKMenuPlugin.md#what-run-reports', 'What Run reports'), parsed['README.md'].links)
        self.assertIn(('#VRKMenuPlugin-what-run-reports', 'What Run reports'), one_file.links)
        self.assertIn(('#how-the-window-methods-work', 'How the window methods work'),
                      parsed['VRKWindowPlugin.md'].links)
        self.assertGreater(len(one_file.links), 20)

    def test_every_class_name_of_a_declaration_is_a_link(self):
        classes = set()
        for page in os.listdir(PAGES):
            classes.update(re.findall(r'^### (\w+VRK)$', read(os.path.join(PAGES, page)), re.M))
        self.assertIn('CFStringVRK', classes)
        unlinked = []
        for page in set(os.listdir(PAGES)) - {refdocs.AUTHORS}:
            users = read(os.path.join(PAGES, page)).split('## For plugin authors')[0]
            for m in re.finditer(r'\b[Aa]s (\w+)', users):
                if m.group(1) in classes and not users[m.end():].startswith(']'):
                    if users[m.start(1) - 1] != '[':
                        unlinked.append(f'{page}: {users[max(0, m.start() - 30):m.end()]}')
        self.assertEqual(unlinked, [])

    def test_every_html_link_resolves_inside_the_file(self):
        parsed = Anchors(read(HTML_FILE))
        duplicates = [i for i, n in collections.Counter(parsed.ids).items() if n > 1]
        self.assertEqual(duplicates, [])
        ids = set(parsed.ids)
        broken = [h for h in parsed.hrefs if not h.startswith('#') or h[1:] not in ids]
        self.assertEqual(broken, [])
        self.assertGreater(len(parsed.hrefs), 300)
        self.assertEqual(parsed.outside, [], 'reference.html loads something from elsewhere')
        # Its scripts are written into the file: the index's filter, and the check of a program with
        # its data.
        self.assertEqual(re.findall(r'<script[^>]*>', read(HTML_FILE)),
                         ['<script>', '<script type="application/json" id="check-data">', '<script>'])
        self.assertNotRegex(read(HTML_FILE), r'url\(|@import|https?://')


# [rows of the A-to-Z index, [the names, the classes] whose links break inside a word]: a link breaks
# inside a word when two of its characters that are not blanks, side by side, lie on different
# lines. An overload's parameters may wrap between words.
BROKEN_INDEX_LINKS = (
    'const broken = a => { const text = a.firstChild; if (!text || text.nodeType !== 3) return false;'
    '  const range = document.createRange(); let before = null;'
    '  for (let i = 0; i < text.length; i++) {'
    '    range.setStart(text, i); range.setEnd(text, i + 1);'
    '    const top = range.getClientRects()[0].top;'
    '    if (before !== null && /\\S\\S/.test(text.data.slice(i - 1, i + 1)) && Math.abs(top - before) > 1)'
    '      return true;'
    '    before = top; }'
    '  return false; };'
    'const rows = [...document.querySelectorAll("#index-rows tbody tr")];'
    'return [rows.length, [0, 2].map(cell => rows.map(r => r.cells[cell].querySelector("a"))'
    '  .filter(a => a && broken(a)).map(a => a.textContent))];')


class ChromiumTest(unittest.TestCase):
    """reference.html in headless Chromium: no console error, and the contents jump to each class."""

    def setUp(self):
        self.driver = chromium(self)
        self.driver.get('file://' + os.path.abspath(HTML_FILE))

    def set_width(self, width):
        """The window's inner width, set through the device metrics: the outer window of headless
        Chromium does not always take the size asked for."""
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                    {'width': width, 'height': 900, 'deviceScaleFactor': 1, 'mobile': False})

    def test_renders_without_console_errors_and_shows_its_first_screen(self):
        self.assertIn('reference', self.driver.title)
        self.assertEqual(console_errors(self.driver), [])
        shot = os.path.join(BUILD, 'reference-first-screen.png')
        self.assertTrue(self.driver.save_screenshot(shot))
        self.assertGreater(os.path.getsize(shot), 10000)
        tables = self.driver.execute_script('return document.querySelectorAll("table").length')
        self.assertGreater(tables, 40)

    def test_no_sideways_scroll_from_a_phone_to_a_desktop(self):
        for width in (360, 400, 1280, 1920):
            with self.subTest(width=width):
                self.set_width(width)
                self.driver.execute_script('window.scrollTo(0, 0)')
                inner, scroll = self.driver.execute_script(
                    'return [window.innerWidth, document.documentElement.scrollWidth]')
                self.assertEqual(inner, width)
                self.assertLessEqual(scroll, inner, f'the page scrolls sideways at {width} px')
                wide = self.driver.execute_script(
                    'return [...document.querySelectorAll("div.table")].filter(b => b.scrollWidth > b.clientWidth)'
                    '.map(b => b.previousElementSibling.textContent.slice(0, 60) + ": " + b.scrollWidth + " px in "'
                    ' + b.clientWidth)')
                self.assertEqual(wide, [], f'tables wider than their box at {width} px')
                screens = self.driver.execute_script(
                    'return (document.querySelector("section").getBoundingClientRect().top + window.scrollY)'
                    ' / window.innerHeight')
                self.assertEqual(self.driver.execute_script('return document.querySelector("section").id'),
                                 'VRKWindowPlugin')
                self.assertLess(screens, 10, f'the first plugin begins {screens:.1f} screens down at {width} px')
                # No column of text squeezed to a few characters: a cell of more than 20 characters
                # is wider than 8 of them.
                narrowest = self.driver.execute_script(
                    'return Math.min(...[...document.querySelectorAll("td")]'
                    '.filter(td => td.textContent.length > 20).map(td => td.clientWidth))')
                self.assertGreater(narrowest, 80, f'a table cell is {narrowest} px wide at {width} px')
                # The picture shows the alert's properties, the widest table a program author reads.
                self.driver.execute_script('document.getElementById("StandardAlertVRK.Type").scrollIntoView()')
                shot = os.path.join(BUILD, f'reference-{width}px.png')
                self.assertTrue(self.driver.save_screenshot(shot))
                self.assertGreater(os.path.getsize(shot), 10000)

    def test_every_member_link_of_the_index_lands_on_its_row(self):
        from selenium.webdriver.common.by import By
        links = self.driver.find_elements(By.CSS_SELECTOR, 'section#index a[href*="."]')
        self.assertGreater(len(links), 500)
        targets = [a.get_attribute('href').split('#', 1)[1] for a in links]
        missing = self.driver.execute_script(
            'return arguments[0].filter(id => !document.getElementById(decodeURIComponent(id)))', targets)
        self.assertEqual(missing, [])
        # Followed, a link highlights the member's whole row (a table row, or an event's list item)
        # and no other, and leaves the row's top edge in view; in the table layout the table's
        # headings stand above the row, stuck to the window's top when the table begins further up.
        # Compare-2 lies deep in a long table, Type in a table's first row, Action in a list.
        highlight = 'rgb(255, 243, 196)'
        for width in (360, 1280, 1920):
            self.set_width(width)
            for member in ('CFStringVRK.Compare-2', 'StandardAlertVRK.Type', 'CarbonEventsTimerVRK.Action'):
                with self.subTest(width=width, member=member):
                    self.driver.execute_script('history.replaceState(null, "", "#"); window.scrollTo(0, 0)')
                    link = next(a for a in links if a.get_attribute('href').endswith('#' + member))
                    self.driver.execute_script('arguments[0].scrollIntoView()', link)
                    link.click()
                    row_top, backgrounds, headings = self.driver.execute_script(
                        'const row = document.getElementById(arguments[0]).closest("tr, li");'
                        'const table = row.closest("table");'
                        'const heads = table ? [...table.querySelectorAll("th")].filter(th => th.offsetHeight > 0)'
                        '  .map(th => th.getBoundingClientRect()) : [];'
                        'return [row.getBoundingClientRect().top,'
                        '  [row, row.nextElementSibling].map(r => r && getComputedStyle(r).backgroundColor),'
                        '  heads.map(r => [r.top, r.bottom])];', member)
                    self.assertEqual(backgrounds[0], highlight)
                    self.assertNotEqual(backgrounds[1], highlight, 'the row after it is highlighted too')
                    self.assertGreaterEqual(row_top, 0, "the row's top is above the window")
                    self.assertLess(row_top, 60)
                    if width > 720 and member != 'CarbonEventsTimerVRK.Action':
                        self.assertTrue(headings, 'the table shows no headings')
                        for top, bottom in headings:
                            self.assertGreaterEqual(top, -0.5, 'a heading is above the window')
                            self.assertLessEqual(bottom, row_top + 1, 'a heading covers the row')

    def test_member_tables_fit_their_column_wherever_their_headings_stick(self):
        # From 45em up a table of members is no box that scrolls (so that its headings stick to the
        # window): it must fit its column there, or the page would scroll sideways.
        for width in (721, 800, 960, 1100, 1152, 1280):
            with self.subTest(width=width):
                self.set_width(width)
                scroll = self.driver.execute_script('return document.documentElement.scrollWidth')
                self.assertLessEqual(scroll, width, f'the page scrolls sideways at {width} px')
                wide = self.driver.execute_script(
                    'return [...document.querySelectorAll("div.table")].filter(b => b.querySelector("td > a[id]")'
                    '  && b.scrollWidth > b.clientWidth).map(b => b.querySelector("a[id]").id)')
                self.assertEqual(wide, [])

    def test_the_index_keeps_each_name_and_class_whole_on_a_desktop(self):
        for width in (1280, 1920):
            with self.subTest(width=width):
                self.set_width(width)
                count, (names, classes) = self.driver.execute_script(BROKEN_INDEX_LINKS)
                self.assertGreater(count, 500)
                self.assertEqual((names, classes), ([], []), f'names and classes broken inside a word at {width} px')

    def test_the_index_of_any_plugin_keeps_each_name_and_class_whole_on_a_desktop(self):
        """The pages vrk-docs writes for a plugin of long names, as this tree's are."""
        classes = [class_record(f'CarbonEventsTablet{kind}ProximityVRK{n}',
                                properties=[prop(f'PointerSerialNumberOfTheTablet{n}', note='stores it')],
                                methods=[method(f'CreateTypeStringWithOSTypeVRK{n}', note='returns nil')])
                   for n in range(20) for kind in ('Point', 'Pen')]
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work, True)
        out, path = os.path.join(work, 'pages'), os.path.join(work, 'report.json')
        with open(path, 'w', encoding='utf-8') as f:
            json.dump(report(plugin='Tablets.dll', recordVersion=6, classes=classes), f)
        with contextlib.redirect_stdout(io.StringIO()):
            self.assertEqual(refdocs.main(['plugin', '--json', path, '--out-dir', out]), 0)
        self.driver.get('file://' + os.path.join(out, 'reference.html'))
        for width in (1280, 1920):
            with self.subTest(width=width):
                self.set_width(width)
                count, (names, classes) = self.driver.execute_script(BROKEN_INDEX_LINKS)
                self.assertEqual(count, 120)
                self.assertEqual((names, classes), ([], []), f'names and classes broken inside a word at {width} px')

    def test_every_part_of_a_page_ends_with_a_link_back_to_the_contents(self):
        # A heading that opens the first part of the one before it ends nothing: no link stands
        # between the two.
        missing = self.driver.execute_script(
            'const back = e => e && e.matches("p.back") && e.querySelector("a").getAttribute("href") === "#contents";'
            'const heading = e => e && /^H[1-6]$/.test(e.tagName);'
            'return [...document.querySelectorAll("section")].flatMap(s => ['
            '  ...[...s.querySelectorAll("h2, h3")].filter(h => !back(h.previousElementSibling)'
            '     && !heading(h.previousElementSibling)).map(h => h.id),'
            '  ...[...s.querySelectorAll("p.back")].filter(p => heading(p.previousElementSibling))'
            '     .map(p => p.nextElementSibling.id + " (after an empty heading)"),'
            '  ...(back(s.lastElementChild) ? [] : [s.id + " (its end)"])])')
        self.assertEqual(missing, [])
        from selenium.webdriver.common.by import By
        self.driver.execute_script('document.getElementById("VRKCFPlugin-cfstringvrk").scrollIntoView()')
        link = self.driver.find_element(By.CSS_SELECTOR, '#VRKCFPlugin-cfstringvrk ~ p.back a')
        self.driver.execute_script('arguments[0].scrollIntoView()', link)
        link.click()
        top = self.driver.execute_script('return document.getElementById("contents").getBoundingClientRect().top')
        self.assertLess(abs(top), 2)

    def test_the_filter_field_narrows_the_index_as_one_types(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys

        # What each row of the A-to-Z index shows in its name, kind, class and plugin cells, from the
        # Markdown page.
        section = read(os.path.join(PAGES, 'README.md')).split(f'## {refdocs.A_TO_Z}', 1)[1].split('\n## ', 1)[0]
        shown = []
        for line in (line for line in section.splitlines() if line.startswith('| [')):
            cells = [re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', c).replace('\\', '') for c in line.split(' | ')[:4]]
            shown.append(' '.join(c.lstrip('| ') for c in cells).lower())
        self.assertGreater(len(shown), 500)
        field = self.driver.find_element(By.ID, 'index-filter')
        count = self.driver.find_element(By.ID, 'index-filter-count')
        self.assertEqual(count.text, f'{len(shown)} of {len(shown)} rows')

        def rows_left():
            return self.driver.execute_script(
                'return [...document.querySelectorAll("#index-rows tbody tr")].filter(r => r.offsetHeight > 0)'
                '.map(r => r.cells[0].textContent)')

        for width in (1280, 360):
            with self.subTest(width=width):
                self.set_width(width)
                self.driver.execute_script('arguments[0].scrollIntoView()', field)
                field.clear()
                for typed, words in (('Compare', ['compare']), (' cfstringvrk', ['compare', 'cfstringvrk']),
                                     ('x', ['compare', 'cfstringvrkx'])):
                    field.send_keys(typed)
                    expected = [row for row in shown if all(w in row for w in words)]
                    left = rows_left()
                    self.assertEqual(len(left), len(expected), f'after typing {field.get_attribute("value")!r}')
                    self.assertTrue(all('compare' in name.lower() for name in left), left)
                    self.assertEqual(count.text, f'{len(expected)} of {len(shown)} rows')
                    self.assertLess(len(left), len(shown))
                self.assertEqual(rows_left(), [])
                field.send_keys(Keys.BACKSPACE)
                self.assertEqual(len(rows_left()), len([r for r in shown if 'compare' in r and 'cfstringvrk' in r]))
                self.assertGreater(len(rows_left()), 1)
                field.clear()
                field.send_keys(Keys.SPACE, Keys.BACKSPACE)   # clear() alone sends no input event
                self.assertEqual(len(rows_left()), len(shown))
        self.assertEqual(console_errors(self.driver), [])

    def test_contents_jump_to_each_class(self):
        from selenium.webdriver.common.by import By
        classes = set(re.findall(r'^\| \[(\w+)\]\([^)]*\) \| class \|', read(os.path.join(PAGES, 'README.md')),
                                 re.M))
        links = [a for a in self.driver.find_elements(By.CSS_SELECTOR, 'nav#contents a') if a.text in classes]
        self.assertEqual(sorted(a.text for a in links), sorted(classes))
        for link in links:
            with self.subTest(cls=link.text):
                self.driver.execute_script('window.scrollTo(0, 0)')
                target = link.get_attribute('href').split('#', 1)[1]
                link.click()
                top, text = self.driver.execute_script(
                    'const e = document.getElementById(arguments[0]);'
                    'return [e.getBoundingClientRect().top, e.textContent];', target)
                self.assertEqual(text, link.text)
                self.assertLess(abs(top), 2, f'{link.text} is {top} px from the top after the jump')
                self.assertGreater(self.driver.execute_script('return window.scrollY'), 0)


class PackageTest(unittest.TestCase):
    """The release package holds reference.html and the README with CR LF line ends; its
    checksums verify."""

    def test_package(self):
        version, plugins = release()
        with tempfile.TemporaryDirectory() as work:
            env = dict(os.environ, PACKAGE_DIR=os.path.join(work, 'out'))
            run = subprocess.run([os.path.join(SOURCE, 'script', 'package')], env=env, capture_output=True,
                                 stdin=subprocess.DEVNULL, timeout=600)
            self.assertEqual(run.returncode, 0, run.stderr.decode(errors='replace'))
            top = f'vrk-plugins-{version}/'
            with zipfile.ZipFile(os.path.join(work, 'out', f'vrk-plugins-{version}.zip')) as z:
                files = {n[len(top):]: z.read(n) for n in z.namelist()}
        self.assertEqual(files['reference.html'], read(HTML_FILE).encode('utf-8'))
        for name in ['README.md', refdocs.AUTHORS] + [f'{p}.md' for p in plugins]:
            self.assertEqual(files[f'docs/reference/{name}'], read(os.path.join(PAGES, name)).encode('utf-8'))
        readme = files['README.txt']
        lines = readme.split(b'\r\n')
        self.assertEqual(lines[-1], b'', 'the README does not end with CR LF')
        self.assertEqual([n for n, line in enumerate(lines, 1) if b'\n' in line or b'\r' in line], [],
                         'lines of the README without CR LF')
        text = readme.decode('ascii')
        for words in (f'version {version}', '32-bit (x86) program', 'reference.html', 'plugin-authors.md',
                      'Installing', 'Checking that a plugin works', 'When a plugin is missing or cannot be loaded',
                      'Updating', 'Removing', 'needs VRKCFPlugin.dll'):
            self.assertIn(words, text)
        self.assertNotIn('@VERSION@', text)
        # Nothing a user cannot check: the record version is for plugin authors.
        self.assertNotIn('record version', text)
        sums = files['SHA256SUMS'].decode('ascii').splitlines()
        listed = {}
        for line in sums:
            digest, name = line.split('  ', 1)
            listed[name] = digest
        self.assertEqual(sorted(listed), sorted(n for n in files if n != 'SHA256SUMS'))
        for name, digest in listed.items():
            self.assertEqual(hashlib.sha256(files[name]).hexdigest(), digest, name)


if __name__ == '__main__':
    unittest.main()
