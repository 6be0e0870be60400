#!/usr/bin/env python3
"""Every C++ fragment of the guide for plugin authors compiles as its reader would use it: with the
kit's headers (the binding's, the test host's, GoogleTest's), each in the context the text around
it gives (a class record declared above it, a test around its statements), nothing else.
Usage: guide_fragments_test.py GUIDE INCLUDE_DIR GOOGLETEST_INCLUDE_DIR COMPILER"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

GUIDE, INCLUDE, GOOGLETEST, COMPILER = sys.argv[1:5]

# A test's statements: inside a test, with the test host's header and the standard ones a test uses.
IN_A_TEST = ("#include <gtest/gtest.h>\n#include <string>\n#include <utility>\n#include <vector>\n"
             "#include \"testhost/plugin_host.h\"\nTEST(Guide, Fragment) {\n", "}\n")

# What the text around each fragment gives it, in the guide's order: (before, after).
CONTEXTS = [
    ("", ""),                                                 # a plugin by hand, from records.h alone
    ("#include \"host/records.h\"\nextern ClassDefinition helloClass;\n", ""),  # the binding's wrappers
    ("", ""),                                                 # an entry point the kit does not list
    ("", ""),                                                 # a String argument kept as a copy
    IN_A_TEST,                                                # its test
    ("", ""),                                                 # raising an event
    IN_A_TEST,                                                # the event's test
    ("", ""),                                                 # memory from the process heap
    ("#include \"host/rows.h\"\n", ""),                       # the row vocabulary
    IN_A_TEST,                                                # the test host
]


def fragments(text):
    return re.findall(r"^```cpp\n(.*?)^```$", text, re.S | re.M)


class GuideFragments(unittest.TestCase):
    def test_each_fragment_compiles_in_its_context(self):
        with open(GUIDE, encoding="utf-8") as f:
            found = fragments(f.read())
        self.assertEqual(len(found), len(CONTEXTS), "the guide's C++ fragments changed: give each its context here")
        with tempfile.TemporaryDirectory() as directory:
            for number, (fragment, (before, after)) in enumerate(zip(found, CONTEXTS), 1):
                with self.subTest(fragment=number, first_line=fragment.splitlines()[0]):
                    source = os.path.join(directory, f"fragment_{number}.cpp")
                    with open(source, "w", encoding="utf-8") as f:
                        f.write(before + fragment + after)
                    result = subprocess.run([COMPILER, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror",
                                             "-Wno-unused-function", "-I", INCLUDE, "-isystem", GOOGLETEST, source],
                                            capture_output=True, text=True)
                    self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
