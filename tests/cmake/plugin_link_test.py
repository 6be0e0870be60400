"""The link launcher of vrk_add_plugin (cmake/plugin_link.py): what it makes of each linker's
messages, and that it passes the link's own output and status on untouched."""
import subprocess
import sys
import unittest

import plugin_link

# The messages of a failed link, as each linker prints them (a plugin that uses new, delete,
# malloc and a static local with a destructor, and a function of its own it never defined).
LLD = """ld.lld: error: undefined symbol: operator new(unsigned int)
>>> referenced by /tmp/a-4ded97.o:(f())

ld.lld: error: undefined symbol: operator delete(void*)
>>> referenced by /tmp/a-4ded97.o:(g(int*))

ld.lld: error: undefined symbol: _malloc
>>> referenced by /tmp/a-4ded97.o:(h())

ld.lld: error: undefined symbol: ___cxa_guard_acquire
>>> referenced by /tmp/a-4ded97.o:(k())

ld.lld: error: undefined symbol: _atexit
>>> referenced by /tmp/a-4ded97.o:(k())

ld.lld: error: undefined symbol: S::~S()
>>> referenced by /tmp/a-4ded97.o:(___dtor__ZZ1kvE1s)
"""
GNU_LD = """ld: a.o:a.cpp:(.text+0x18): undefined reference to `operator new(unsigned int)'
ld: a.o:a.cpp:(.text+0x3d): undefined reference to `operator delete(void*, unsigned int)'
ld: a.o:a.cpp:(.text+0x51): undefined reference to `malloc'
ld: a.o:a.cpp:(.text+0x6e): undefined reference to `__cxa_guard_acquire'
ld: a.o:a.cpp:(.text+0x7e): undefined reference to `atexit'
ld: a.o:a.cpp:(.text+0x6): undefined reference to `S::~S()'
collect2: error: ld returned 1 exit status
"""
BOTH = [("the C++ heap (new and delete)", "operator new(unsigned int)"), ("the C heap", "malloc"),
        ("static constructors and destructors", "__cxa_guard_acquire")]


def undefined(*symbols):
    return "".join(f"ld.lld: error: undefined symbol: {s}\n" for s in symbols)


class WhatIsMissingTest(unittest.TestCase):
    def test_each_linker_named_alike(self):
        for name, messages in (("lld", LLD), ("GNU ld", GNU_LD)):
            with self.subTest(name):
                self.assertEqual(plugin_link.what_is_missing(messages), BOTH)

    def test_each_kind_by_its_symbols(self):
        # symbols the linker names: what it says of them ([] for none of the runtime's)
        cases = [
            (["__Znwj"], [("the C++ heap (new and delete)", "_Znwj")]),
            (["___cxa_throw", "__Unwind_Resume"], [("exceptions", "__cxa_throw")]),
            (["___gxx_personality_v0"], [("exceptions", "__gxx_personality_v0")]),
            (["std::__cxx11::basic_string<char>::_M_create(unsigned int&)"],
             [("the C++ standard library", "std::__cxx11::basic_string<char>::_M_create(unsigned int&)")]),
            (["_strlen", "_printf"], [("the C library", "strlen")]),
            (["___udivdi3"], [("the compiler's runtime (64-bit division)", "__udivdi3")]),
            # What the binding brings itself is never the runtime's.
            (["_memcpy", "_memset"], []),
            (["___cxa_pure_virtual"], [("static constructors and destructors", "__cxa_pure_virtual")]),
            # A name that only begins like one of the runtime's, and the plugin's own functions.
            (["_freeze", "_mallocTable", "Journal::Append(int)", "_MessageBoxA@16"], []),
        ]
        for symbols, says in cases:
            with self.subTest(symbols[0]):
                self.assertEqual(plugin_link.what_is_missing(undefined(*symbols)), says)

    def test_the_line_names_what_is_missing_and_what_to_do(self):
        line = plugin_link.advice("Journal", BOTH)
        self.assertTrue(line.startswith("vrk_add_plugin(Journal): the link needs the C or C++ runtime"), line)
        for what, symbol in BOTH:
            self.assertIn(f"{what} ({symbol})", line)
        self.assertIn("HeapAlloc, with IMPORT_LIBRARIES kernel32", line)
        self.assertNotIn("\n", line)


class LaunchTest(unittest.TestCase):
    def launch(self, script):
        return subprocess.run([sys.executable, plugin_link.__file__, "Journal", "--", "sh", "-c", script],
                              capture_output=True, text=True)

    def test_the_links_output_and_status_pass_through(self):
        # script: (status, what standard error holds last)
        cases = {
            "echo linked; exit 0": (0, ""),
            "echo 'ld.lld: error: undefined symbol: _malloc' >&2; exit 1":
                (1, "the kit's guide shows how (docs/plugin-authors.md, No C runtime)"),
            "echo 'ld.lld: error: undefined symbol: Journal::Append(int)' >&2; exit 1":
                (1, "undefined symbol: Journal::Append(int)\n"),
            # A successful link says nothing more, whatever the linker printed.
            "echo 'warning: undefined symbol: _malloc' >&2; exit 0": (0, "undefined symbol: _malloc\n"),
        }
        for script, (status, ends) in cases.items():
            with self.subTest(script):
                done = self.launch(script)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertTrue(done.stderr.rstrip("\n").endswith(ends.rstrip("\n")), done.stderr)
                if "linked" in script:
                    self.assertEqual(done.stdout, "linked\n")


if __name__ == "__main__":
    unittest.main()
