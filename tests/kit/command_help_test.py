"""Each of the kit's commands answers --help (vrk-inspect's runner, vrk-docs, vrk-new-plugin, run as
their launchers run them) with its usage, what it does, its options and its exit status, on
standard output, exit 0. The help and the command agree, read both ways: the test walks the
command's argparse parser (its actions' option strings) and the help text (every word that reads
as an option), at several terminal widths:
  - every option the help names is one the command takes, and none it hides (--bare, --kit...);
  - every option the command takes is listed among the options and named in the usage lines
    (vrk-inspect's bounds by their placeholder, BOUND N);
  - no name is broken across two lines (a line that ends in "-")."""
import os
import re
import subprocess
import sys
import unittest

import inspect_sandboxed
import vrk_docs
import vrk_new_plugin
from sandbox_policy import Bounds

KIT = os.path.dirname(os.path.abspath(inspect_sandboxed.__file__))
OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z0-9-]*[a-z0-9]|-[a-z])(?![\w])")
WIDTHS = (40, 61, 80, 100, 140)
# (command, program beside the kit's modules, its parser, the options its usage may name by a placeholder)
COMMANDS = [
    ("vrk-inspect", "inspect_sandboxed.py", lambda: inspect_sandboxed.make_parser("vrk-inspect"),
     {"BOUND N": {Bounds.option(name) for name in Bounds.__dataclass_fields__}}),
    ("vrk-docs", "vrk_docs.py", vrk_docs.command_line, {}),
    ("vrk-new-plugin", "vrk_new_plugin.py", vrk_new_plugin.command_line, {}),
]


def options_of(parser):
    """(the options the help may show, the options it hides)."""
    shown, hidden = set(), set()
    for action in parser._actions:
        (hidden if action.help == "==SUPPRESS==" else shown).update(action.option_strings)
    return shown, hidden


def help_text(program, width, *words):
    done = subprocess.run([sys.executable, "-E", "-s", "-B", os.path.join(KIT, program), *words],
                          stdin=subprocess.DEVNULL, capture_output=True,
                          env={"PATH": "/usr/bin:/bin", "COLUMNS": str(width)})
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class HelpTest(unittest.TestCase):
    def test_each_command_and_its_help_agree(self):
        for name, program, parser, placeholders in COMMANDS:
            shown, hidden = options_of(parser())
            for width in WIDTHS:
                with self.subTest(name, width=width):
                    status, text, said = help_text(program, width, "--help")
                    self.assertEqual((status, said), (0, ""))
                    self.assertTrue(text.startswith(f"usage: {name} "), text[:80])
                    usage, _, rest = text.partition("\n\n")
                    options = rest[rest.index("\noptions:\n"):]
                    named = set(OPTION.findall(text))
                    self.assertEqual(named - shown, set(), "named in the help but not an option it takes")
                    self.assertEqual(named & hidden, set(), "a hidden option named in the help")
                    # An option's line: two spaces, its names, two spaces or more, its help.
                    listed = {o for line in options.splitlines() if line.startswith("  -")
                              for o in OPTION.findall(line[2:].split("  ")[0])}
                    self.assertEqual(shown - listed, set(), "an option left out of the options list")
                    in_usage = set(OPTION.findall(usage))
                    for placeholder, stands_for in placeholders.items():
                        self.assertIn(placeholder, usage)
                        in_usage |= stands_for
                    self.assertEqual(shown - in_usage - {"-h", "--help"}, set(), "an option left out of the usage")
                    self.assertIn("exit status", text)
                    self.assertEqual([line for line in text.splitlines() if line.endswith("-")], [],
                                     "a name broken across two lines")

    def test_help_wins_over_the_rest_of_the_line_but_not_after_double_dash(self):
        # (words, the exit status): --help among options, even beside a bad one; after "--", an operand.
        cases = [
            ("vrk_docs.py", ["--bogus", "-h"], 0),
            ("vrk_new_plugin.py", ["Library", "--help"], 0),
            ("vrk_docs.py", ["--", "--help"], 2),
            ("vrk_new_plugin.py", ["--", "--help"], 1),
        ]
        for program, words, expected in cases:
            with self.subTest(program, words=words):
                status, text, said = help_text(program, 80, *words)
                self.assertEqual(status, expected, said)
                self.assertEqual(text.startswith("usage: "), expected == 0, text)


if __name__ == "__main__":
    unittest.main()
