#!/usr/bin/python3
"""Runs the link of a plugin DLL (vrk_add_plugin makes it the target's link launcher) and passes
the linker's messages on as they are. When the link fails for want of what a plugin DLL does not
have, the C and C++ runtime, one line after them says so and what to do instead: the check after
the link (check_plugin.py) never runs when the link fails.

    plugin_link.py PLUGIN -- LINK COMMAND...
"""

import re
import subprocess
import sys

# What the runtime would have given, by the symbols that name it: a name as the linkers print it
# (demangled), or its start; C names as C spells them, without the underscore 32-bit Windows puts
# before them.
#   what it is                           names
RUNTIME = [
    ("the C++ heap (new and delete)",    ("operator new", "operator delete", "_Znwj", "_Znaj", "_ZdlPv", "_ZdaPv")),
    ("the C heap",                       ("malloc", "calloc", "realloc", "free", "_aligned_malloc", "_aligned_free")),
    ("exceptions",                       ("__cxa_throw", "__cxa_allocate_exception", "__cxa_begin_catch",
                                          "__cxa_end_catch", "__cxa_rethrow", "__gxx_personality", "_Unwind_",
                                          "std::terminate")),
    ("static constructors and destructors", ("__cxa_atexit", "atexit", "__cxa_guard_acquire", "__cxa_guard_release",
                                             "__cxa_guard_abort", "__dso_handle", "__cxa_pure_virtual")),
    ("the C++ standard library",         ("std::",)),
    # memset, memcpy, memmove and memcmp the binding brings itself: compilers call them on their own.
    ("the C library",                    ("strlen", "strcmp", "strcpy", "strcat", "printf", "sprintf", "snprintf",
                                          "puts", "fopen", "abort", "exit")),
    ("the compiler's runtime (64-bit division)", ("__divdi3", "__udivdi3", "__moddi3", "__umoddi3")),
]

# "ld.lld: error: undefined symbol: NAME" and GNU ld's "...: undefined reference to `NAME'".
UNDEFINED = re.compile(r"undefined symbol: (.+)$|undefined reference to `(.+)'$")


def c_name(symbol):
    """The name as C spells it: one leading underscore fewer for a plain C symbol."""
    return symbol[1:] if symbol.startswith("_") and re.fullmatch(r"\w+", symbol) else symbol


def names_it(name, start):
    """Whether a symbol is the runtime's `start`, or begins with it as a whole word."""
    return name == start or name.startswith(start) and (start.endswith(("::", "_")) or not name[len(start)].isalnum())


def what_is_missing(messages):
    """[(what the runtime would have given, the first symbol that named it, as C spells it)], in
    the runtime's order, for each kind the linker's messages name."""
    found = {}
    for line in messages.splitlines():
        m = UNDEFINED.search(line.strip())
        if not m:
            continue
        # lld names a C symbol as decorated ("_malloc"), GNU ld as C spells it ("malloc").
        symbol = c_name(m.group(1).strip()) if m.group(1) else m.group(2).strip()
        for what, names in RUNTIME:
            if any(names_it(symbol, n) for n in names):
                found.setdefault(what, symbol)
                break
    return [(what, found[what]) for what, _ in RUNTIME if what in found]


def advice(plugin, missing):
    named = "; ".join(f"{what} ({symbol})" for what, symbol in missing)
    return (f"vrk_add_plugin({plugin}): the link needs the C or C++ runtime, which a plugin DLL does not have: "
            f"{named}. A plugin has no heap, no exceptions and no static constructors: take memory from "
            "Windows (HeapAlloc, with IMPORT_LIBRARIES kernel32) and keep state in the instance's data; "
            "the kit's guide shows how (docs/plugin-authors.md, No C runtime)")


def main(argv):
    if len(argv) < 3 or argv[1] != "--":
        print("usage: plugin_link.py PLUGIN -- LINK COMMAND...", file=sys.stderr)
        return 2
    plugin, command = argv[0], argv[2:]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    sys.stdout.buffer.write(done.stdout)
    sys.stdout.flush()
    sys.stderr.buffer.write(done.stderr)
    missing = what_is_missing((done.stdout + done.stderr).decode("utf-8", "replace")) if done.returncode else []
    if missing:
        print(advice(plugin, missing), file=sys.stderr)
    return done.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
