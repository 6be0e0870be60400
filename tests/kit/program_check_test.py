#!/usr/bin/python3
"""The check of a program, in reference.html and in the pages of any plugin, in headless Chromium:
made-up programs (fixtures/programs/), each with the table it must give as text; what its summary's
counts show; a program of 10,000 lines (its time printed, not asserted); input that is not a
program; and the page without scripts, which hides the check.

Each fixture folder holds a program's source files and expected.md, the text "Copy as text" must
give: its summary and its table. A cell of the last column that ends in "..." is the beginning of
the row's words (the rest is the reference's to change); every other cell is exact. The folders
"declared" and "none" are pasted; the others are chosen as files.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from browser import chromium, console_errors
from report_fixtures import class_record, event, extension, global_method, method, prop, report

# Real paths: Chromium takes a file to choose by its canonical path only.
SOURCE = os.path.realpath(os.environ.get('VRK_SOURCE_DIR', os.path.join(os.path.dirname(__file__), '..', '..')))
BUILD = os.environ.get('VRK_BUILD_DIR', os.path.join(SOURCE, 'build'))
HTML_FILE = os.path.join(SOURCE, 'docs', 'reference.html')
PROGRAMS = os.path.join(SOURCE, 'tests', 'kit', 'fixtures', 'programs')
PASTED = ('declared', 'none')
PREFIX = '...'


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def sources(folder):
    return sorted(os.path.join(PROGRAMS, folder, n) for n in os.listdir(os.path.join(PROGRAMS, folder))
                  if n != 'expected.md')


class Page:
    """The check's form in a page a browser shows."""

    def __init__(self, driver):
        self.driver = driver

    def check(self, pasted='', files=(), made=None):
        """Fills the form (the text pasted; the files chosen, or one file made in the page, given as
        its name and a script expression for its text), presses Check and waits until it has
        answered; its message."""
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait
        d = self.driver
        d.execute_script('document.getElementById("check-source").value = arguments[0]', pasted)
        chooser = d.find_element(By.ID, 'check-files')
        d.execute_script('arguments[0].value = ""', chooser)
        if files:
            chooser.send_keys('\n'.join(files))
        if made:
            d.execute_script('const chosen = new DataTransfer();'
                             'chosen.items.add(new File([eval(arguments[1])], arguments[0]));'
                             'document.getElementById("check-files").files = chosen.files;', *made)
        d.execute_script('document.getElementById("check").removeAttribute("data-state");'
                         'document.getElementById("check-run").click()')
        WebDriverWait(d, 60).until(
            lambda _: d.execute_script('return document.getElementById("check").getAttribute("data-state")') == 'done')
        return d.execute_script('return document.getElementById("check-message").textContent')

    def as_text(self):
        self.driver.execute_script('document.getElementById("check-copy").click()')
        return self.driver.execute_script('return document.getElementById("check-text").value')

    def rows(self):
        """The rows the table shows, each as its four cells' text."""
        return self.driver.execute_script(
            'return [...document.querySelectorAll("#check-table tbody tr")].filter(r => !r.hidden)'
            '.map(r => [...r.cells].map(c => c.textContent))')


def matches(expected, got):
    """Whether a line of the text is the line expected: the same, or, where the expected ends in a
    beginning of the words, a line that begins with it."""
    if expected.endswith(PREFIX + ' |'):
        return got.startswith(expected[:-len(PREFIX + ' |')]) and got.endswith(' |')
    return got == expected


class ProgramCheckTest(unittest.TestCase):
    def setUp(self):
        self.driver = chromium(self)
        self.driver.get('file://' + os.path.abspath(HTML_FILE))
        self.page = Page(self.driver)

    def check_folder(self, folder):
        files = sources(folder)
        if folder in PASTED:
            return self.page.check(pasted=read(files[0]))
        return self.page.check(files=files)

    def test_each_program_gives_its_table(self):
        for folder in sorted(os.listdir(PROGRAMS)):
            with self.subTest(program=folder):
                message = self.check_folder(folder)
                self.assertRegex(message, r'^Checked in \d+ ms\.$')
                expected = read(os.path.join(PROGRAMS, folder, 'expected.md')).split('\n')
                got = self.page.as_text().split('\n')
                self.assertEqual(len(got), len(expected), '\n'.join(got))
                for want, line in zip(expected, got):
                    self.assertTrue(matches(want, line), f'\nexpected: {want}\n     got: {line}')
        self.assertEqual(console_errors(self.driver), [])

    def test_the_table_links_each_member_to_its_row(self):
        self.check_folder('classes')
        targets = self.driver.execute_script(
            'return [...document.querySelectorAll("#check-table a")].map(a => {'
            '  const row = document.getElementById(decodeURIComponent(a.hash.slice(1)));'
            '  return [a.textContent, row && row.closest("tr, li") && row.closest("section").id];})')
        self.assertGreater(len(targets), 5)
        for name, section in targets:
            self.assertIsNotNone(section, f'{name} links to no row or item')
        self.assertIn(['window.HasMaximizeBoxVRK', 'VRKWindowPlugin'], targets)

    def test_each_count_of_the_summary_narrows_the_table(self):
        from selenium.webdriver.common.by import By
        self.check_folder('classes')
        everything = self.page.rows()
        counts = self.driver.find_elements(By.CSS_SELECTOR, '#check-summary a')
        self.assertEqual([a.text.split(' ', 1)[1] for a in counts],
                         ['uses', 'act on Windows', 'give a fixed result or do nothing',
                          'is a handler of an event never raised on Windows'])
        for link in counts[1:]:
            with self.subTest(link.text):
                link.click()
                shown = self.page.rows()
                self.assertEqual(len(shown), int(link.text.split(' ', 1)[0]))
                self.assertLess(len(shown), len(everything))
                self.assertTrue(all(row in everything for row in shown))
                # The text then holds only the rows shown, and says so.
                text = self.page.as_text()
                self.assertIn(f'Showing the {link.text.split(" ", 1)[0]} ', text)
                self.assertEqual(len([line for line in text.split('\n') if line.startswith('| Timer.txt')
                                      or line.startswith('| Win.txt')]), len(shown))
        counts[0].click()
        self.assertEqual(self.page.rows(), everything)
        acts = [row for row in everything if row[2].startswith(('window.HasMaximizeBoxVRK', 'StandardAlertVRK.Run'))]
        self.assertEqual(len(acts), 2)

    def test_the_table_fits_from_a_phone_to_a_desktop(self):
        self.page.check(files=sources('maybe') + sources('classes'))
        for width in (360, 1280):
            with self.subTest(width=width):
                self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                            {'width': width, 'height': 900, 'deviceScaleFactor': 1, 'mobile': False})
                self.driver.execute_script('document.getElementById("check-table").scrollIntoView()')
                inner, scroll, box, table = self.driver.execute_script(
                    'const box = document.getElementById("check-table").parentElement;'
                    'return [window.innerWidth, document.documentElement.scrollWidth, box.clientWidth,'
                    '        box.scrollWidth]')
                self.assertEqual(inner, width)
                self.assertLessEqual(scroll, inner, f'the page scrolls sideways at {width} px')
                self.assertLessEqual(table, box, f'the table is wider than its box at {width} px')
                self.assertTrue(self.driver.save_screenshot(os.path.join(BUILD, f'program-check-{width}px.png')))

    def test_a_program_of_ten_thousand_lines(self):
        """The declared program again and again, as one file; the time is printed."""
        one = read(sources('declared')[0])
        times = -(-10000 // one.count('\n'))
        with tempfile.TemporaryDirectory() as work:
            big = os.path.join(work, 'Big.txt')
            with open(big, 'w', encoding='utf-8') as f:
                f.write(one * times)
            started = time.monotonic()
            message = self.page.check(files=[big])
            took = time.monotonic() - started
        summary = self.driver.execute_script('return document.getElementById("check-summary").textContent')
        print(f'\n{one.count(chr(10)) * times} lines: {summary} {message} '
              f'({took * 1000:.0f} ms from pressing Check to the table shown)')
        self.assertTrue(summary.startswith(f'Big.txt, {one.count(chr(10)) * times} lines: {12 * times} uses of 8 '
                                           f'members:'), summary)
        self.assertEqual(len(self.page.rows()), 12 * times)

    def test_input_that_is_not_a_program_is_named_and_the_page_goes_on(self):
        with tempfile.TemporaryDirectory() as work:
            binary = os.path.join(work, 'Picture.png')
            with open(binary, 'wb') as f:
                f.write(b'\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR' + bytes(range(256)))
            self.assertEqual(self.page.check(files=[binary]),
                             'Picture.png is not text: it holds a NUL byte on line 3. Nothing was checked.')
            # Beside a program, only the program is checked.
            message = self.page.check(files=[binary] + sources('maybe'))
            self.assertRegex(message, r'^Picture.png is not text: it holds a NUL byte on line 3\. Not checked\. '
                                      r'Checked in \d+ ms\.$')
            self.assertTrue(self.driver.execute_script(
                'return document.getElementById("check-summary").textContent').startswith('Main.txt, 8 lines:'))
        started = time.monotonic()
        message = self.page.check(made=('Huge.txt', '"x = t.Period   \\n".repeat(20 * 65536)'))
        self.assertEqual(message, 'The source is 20.0 MB: the check reads at most 8.0 MB at a time. '
                                  'Check fewer files at once.')
        print(f'\n20 MB made in the page and refused in {(time.monotonic() - started) * 1000:.0f} ms')
        self.assertEqual(self.page.check(), 'Paste a program\'s source or choose its files, then press Check.')
        # The page still answers: a program checked after them all.
        self.assertRegex(self.check_folder('declared'), r'^Checked in \d+ ms\.$')
        self.assertEqual(len(self.page.rows()), 12)
        self.assertEqual(console_errors(self.driver), [])


class SizeTest(unittest.TestCase):
    def test_the_check_adds_at_most_15_percent_to_the_file(self):
        page = read(HTML_FILE)
        check = re.search(r'<div id="check".*?\n</div>\n</div>\n</div>', page, re.S).group(0)
        scripts = re.search(r'<script type="application/json" id="check-data">.*?</script>\n<script>.*?</script>',
                            page, re.S).group(0)
        added = len((check + scripts).encode('utf-8'))
        rest = len(page.encode('utf-8')) - added
        print(f'\nthe check: {added} bytes beside {rest}, {100 * added / rest:.1f} %')
        self.assertLessEqual(added, rest * 0.15)


class WithoutScriptsTest(unittest.TestCase):
    def test_the_check_is_hidden_as_the_filter_is(self):
        driver = chromium(self, scripts=False)
        driver.get('file://' + os.path.abspath(HTML_FILE))
        from selenium.webdriver.common.by import By
        for element in ('check', 'index-filter-box'):
            self.assertFalse(driver.find_element(By.ID, element).is_displayed(), element)
        self.assertTrue(driver.find_element(By.ID, 'contents').is_displayed())


class AnyPluginTest(unittest.TestCase):
    """The pages of any plugin carry the check, each use with its member's note."""

    def open_pages(self, plugin):
        """The pages of a made-up plugin's report, written as vrk-docs writes them, and the check's
        form in their one file, open in a browser."""
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work, True)
        path = os.path.join(work, 'report.json')
        with open(path, 'w', encoding='utf-8') as f:
            json.dump(plugin, f)
        run = subprocess.run([sys.executable, os.path.join(SOURCE, 'kit', 'refdocs.py'), 'plugin', '--json', path,
                              '--out-dir', work], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        driver = chromium(self)
        driver.get('file://' + os.path.join(work, 'reference.html'))
        self.addCleanup(lambda: self.assertEqual(console_errors(driver), []))
        return Page(driver)

    def test_a_program_checked_against_a_plugin_of_its_own(self):
        plugin = report(plugin='Greeter.dll', notesFile='greeter.txt', recordVersion=6,
                        classes=[class_record('Greeter', dataSize=4,
                                              properties=[prop('Count', note="the host's slot")],
                                              methods=[method('Increment', note='adds 1 to Count'),
                                                       method('Increment', [('by', 'Integer')])],
                                              events=[event('Changed', note='raised after Increment')])],
                        extensions=[extension('Window', [method('Wave', note=None)])],
                        globalMethods=[global_method('NewGreeter', result='Greeter', note='returns a greeter')])
        page = self.open_pages(plugin)
        program = ('Class Counter\n  Inherits Greeter\n  Sub Changed()\n    Count = Count + 1\n  End Sub\n'
                   'End Class\nDim g As Greeter = NewGreeter\ng.Increment(2)\nSelf.Wave\nDim w As Window\nw.Wave\n')
        self.assertRegex(page.check(pasted=program), r'^Checked in \d+ ms\.$')
        text = page.as_text()
        self.assertEqual(text.split('\n')[0], 'pasted, 11 lines: 7 uses of 5 members: 5 have a note, 1 has no '
                         'note, 1 may be one of several members (the check cannot tell the class).')
        rows = [re.sub(r' +', ' ', line) for line in text.split('\n')[4:-1]]
        self.assertEqual(rows, [
            '| pasted:3 | Sub Changed() | Greeter.Changed (handler of the event) | raised after Increment |',
            "| pasted:4 | Count = Count + 1 | Greeter.Count (assigning) | the host's slot |",
            "| pasted:4 | Count = Count + 1 | Greeter.Count (reading) | the host's slot |",
            '| pasted:7 | Dim g As Greeter = NewGreeter | global NewGreeter | returns a greeter |',
            '| pasted:8 | g.Increment(2) | Greeter.Increment | '
            'Increment: adds 1 to Count; Increment(by as Integer): - |',
            '| pasted:9 | Self.Wave | may be: Window.Wave | Window.Wave: - |',
            '| pasted:11 | w.Wave | Window.Wave | - |',
        ])

    def test_names_that_every_script_object_has_are_names_like_any_other(self):
        """A plugin may register, and a program may write, "constructor" or "__proto__": each is a
        name of the plugin's or of the program's, and nothing else."""
        plugin = report(plugin='Proto.dll', recordVersion=6,
                        classes=[class_record('constructor', properties=[prop('__proto__', note='stores it')],
                                              methods=[method('toString', note='returns 0')])],
                        globalMethods=[global_method('hasOwnProperty', note='returns false')])
        page = self.open_pages(plugin)
        program = ('Dim c As constructor\nc.__proto__ = 1\nx = c.ToString\ny.constructor\nz.valueOf\n'
                   'Dim __proto__ As Integer\n__proto__.toString\nhasOwnProperty\n')
        self.assertRegex(page.check(pasted=program), r'^Checked in \d+ ms\.$')
        rows = [re.sub(r' +', ' ', line) for line in page.as_text().split('\n')[4:-1]]
        self.assertEqual(rows, [
            '| pasted:2 | c.__proto__ = 1 | constructor.__proto__ (assigning) | stores it |',
            '| pasted:3 | x = c.ToString | constructor.toString | returns 0 |',
            '| pasted:8 | hasOwnProperty | global hasOwnProperty | returns false |',
        ])


if __name__ == '__main__':
    unittest.main()
