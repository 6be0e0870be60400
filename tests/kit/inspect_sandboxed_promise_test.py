"""The sandbox's promise, said once in the runner (PROMISE), is quoted word for word in every place
that says what a plugin can reach; and no place keeps an older wording of it."""
import os
import re
import subprocess
import sys
import unittest

import inspect_sandboxed

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# Each place, and how its text is read: Markdown as it is, a script's header without its "#".
PLACES = ["docs/plugin-authors.md", "tools/plugin-inspect/README.md", "README.md", "kit/README.md",
          "kit/bin/vrk-inspect", "kit/bin/vrk-docs", "kit/inspect_sandboxed.py"]
# Wordings an older promise used, each false today.
OLD = ["reach nothing else", "can no longer reach",
       "cannot reach another plugin's run, the caller, the runner or any file"]


def words(text):
    text = re.sub(r"^\s*# ?", "", text, flags=re.M)
    return " ".join(text.split())


class PromiseTest(unittest.TestCase):
    def test_every_place_quotes_it(self):
        promise = " ".join(inspect_sandboxed.PROMISE.split())
        for place in PLACES:
            with self.subTest(place):
                with open(os.path.join(ROOT, place), encoding="utf-8") as f:
                    text = words(f.read())
                self.assertIn(promise, text)
                for old in OLD:
                    self.assertNotIn(old, text)

    def test_help_says_it(self):
        done = subprocess.run([sys.executable, "-E", "-s", os.path.join(ROOT, "kit", "inspect_sandboxed.py"), "--help"],
                              capture_output=True, text=True, env={"PATH": "/usr/bin:/bin", "COLUMNS": "100"})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(" ".join(inspect_sandboxed.PROMISE.split()), " ".join(done.stdout.split()))


if __name__ == "__main__":
    unittest.main()
