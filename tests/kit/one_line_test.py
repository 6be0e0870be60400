"""kit/one_line.py on the cases plugin-inspect's oneLine is tested on (one_line_cases.json), and on
the texts only Python holds."""
import json
import os
import unittest

from one_line import one_line

CASES = os.environ["VRK_ONE_LINE_CASES"]


def case_text(case, key):
    """A case's text or line as a Python text: bytes decoded as the runner decodes plugin-inspect's."""
    return case[key] if key in case else bytes.fromhex(case[key + " bytes"]).decode("utf-8", "replace")


class OneLineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(CASES, encoding="utf-8") as f:
            cls.cases = json.load(f)["cases"]

    def test_each_case_of_the_table(self):
        for case in self.cases:
            with self.subTest(case["what"]):
                self.assertEqual(one_line(case_text(case, "text")), case_text(case, "line"))

    def test_a_line_plugin_inspect_wrote_is_escaped_again_unchanged(self):
        # The runner escapes plugin-inspect's lines once more, with its own path names put in.
        for case in self.cases:
            with self.subTest(case["what"]):
                line = case_text(case, "line")
                self.assertEqual(one_line(line), line)

    def test_lone_surrogates_which_no_utf8_text_holds_are_escapes(self):
        cases = {
            "a lone high surrogate, from a JSON report's \\ud800": ("A\ud800B", "A\\uD800B"),
            "a byte of a path that is not UTF-8 (0xFF, as Python decodes a path)": (
                b"plugin\xff.dll".decode("utf-8", "surrogateescape"), "plugin\\uDCFF.dll"),
            "the halves of a pair, each alone in a Python text": ("\ud83d\ude00", "\\uD83D\\uDE00"),
            "the first and last surrogates, and their neighbours": (
                "\ud7ff\ud800\udfff\ue000", "\ud7ff\\uD800\\uDFFF\ue000"),
        }
        for name, (text, line) in cases.items():
            with self.subTest(name):
                self.assertEqual(one_line(text), line)


if __name__ == "__main__":
    unittest.main()
