#!/usr/bin/env bash
# The project vrk-new-plugin makes, as made, from the kit both compilers' builds install in a
# temporary prefix: `vrk-new-plugin Library --class ShelfBookVRK` names the class apart from the
# plugin, with the records' stem of the binding's rule (shelfBook); the project's own
# script/bootstrap and script/test build it and pass its tests with both compilers. Then one
# VRK_HOST_ENTRY_POINT line, a global method that calls it, its entry line in the notes and a test
# that provides it: the project still passes with both compilers, and vrk-inspect --notes names
# the entry point. The guide the kit ships quotes the binding's stem rule, its C++ fragments
# compile against the kit's headers, and every command of it and of the kit's README runs.
# Usage: new_project_test.sh SOURCE_DIR BUILD_ROOT
set -uo pipefail
root=$1 build_root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
source "$root/tests/support/sandbox.sh"  # SANDBOX_OPTIONS

for compiler in clang gcc; do
    cmake --install "$build_root/$compiler" --prefix "$work/kit" >>"$work/install.log" \
        || { cat "$work/install.log"; fail "cmake --install of the $compiler build"; }
done
kit=$work/kit
project=$work/library
"$kit/bin/vrk-new-plugin" Library --class ShelfBookVRK "$project" >/dev/null || fail "vrk-new-plugin Library --class ShelfBookVRK"
plugin=$project/library_plugin.cpp notes=$project/interface/LibraryPlugin.txt
for said in '.name = "ShelfBookVRK",' 'static void shelfBook_method_1(HostObject instance)' 'host::PluginRegisterClass(&shelfBookClass);' \
            '#define SHELF_BOOK_METHODS(METHOD, cls)'; do
    grep -qF -- "$said" "$plugin" || fail "library_plugin.cpp does not say '$said'"
done
grep -qxF 'class "ShelfBookVRK" size=4 constructor=none destructor=none' "$notes" || fail "the notes do not name the class ShelfBookVRK"

# The guide quotes the stem rule of host/rows.h, word for word.
rule=$(sed -n '/^\/\/ The stem is the registered name/,/^\/\/ plugin function is named/p' "$kit/include/host/rows.h" | sed 's|^// ||' | tr '\n' ' ' | sed 's/ Every plugin function.*//; s/ *$//')
grep -qF -- "> $rule" "$kit/docs/plugin-authors.md" || fail "the guide does not quote host/rows.h's stem rule: $rule"

# Every C++ fragment of the guide compiles against the kit's headers.
/usr/bin/python3 "$root/tests/docs/guide_fragments_test.py" "$kit/docs/plugin-authors.md" "$kit/include" \
    /usr/src/googletest/googletest/include i686-w64-mingw32-g++-posix >"$work/fragments.log" 2>&1 \
    || { cat "$work/fragments.log"; fail "a C++ fragment of the guide does not compile"; }

# Its own scripts, as made: a script that lost its mode, or notes that disagree with the plugin,
# fail here.
passes_with_both_compilers() {
    (cd "$project" && script/bootstrap && script/test) >"$work/$1.log" 2>&1 || { tail -n 40 "$work/$1.log"; fail "$1: the project does not pass its tests"; }
    for compiler in clang gcc; do
        grep -qE "^$compiler: 100% tests passed, 0 tests failed out of [0-9]+$" "$work/$1.log" \
            || fail "$1: no passing summary for $compiler: $(tail -n 5 "$work/$1.log")"
    done
}
passes_with_both_compilers "as made"

# One entry point of the host's the kit does not list, declared in one line and called by a new
# global method; the notes list it, and the test provides it.
python3 - "$plugin" "$notes" "$project/library_test.cpp" <<'PY' || fail "could not edit the project"
import sys
plugin, notes, test = sys.argv[1:]
def edit(path, old, new):
    text = open(path).read()
    assert old in text, (path, old)
    open(path, "w").write(text.replace(old, new, 1))
edit(plugin, "VRK_HOST_WRAPPER(PluginRegisterMethod)\n",
     "VRK_HOST_WRAPPER(PluginRegisterMethod)\nVRK_HOST_ENTRY_POINT(HostMakeText, HostString, const char *, int32_t)\n")
edit(plugin, "// clang-format off\n// The global methods",
     'extern "C" {\nstatic HostString shelfBook_global_2(int32_t length) { return host::HostMakeText("shelf", length); }\n}\n\n'
     "// clang-format off\n// The global methods")
edit(plugin, '    GLOBAL(cls, 1, true, "LibraryAvailable as Boolean")\n',
     '    GLOBAL(cls, 1, true, "LibraryAvailable as Boolean") \\\n    GLOBAL(cls, 2, written, "ShelfTitle(length as Integer) as String")\n')
edit(notes, 'entry "PluginRegisterMethod" -- start-up, for the global method\n',
     'entry "PluginRegisterMethod" -- start-up, for each global method\nentry "HostMakeText" -- ShelfTitle, for the String it gives\n')
edit(notes, 'global 1 "LibraryAvailable as Boolean" function=own -- returns true\n',
     'global 1 "LibraryAvailable as Boolean" function=own -- returns true\n'
     'global 2 "ShelfTitle(length as Integer) as String" function=own -- acts: the String HostMakeText makes\n')
edit(test, "}  // namespace",
     """// ShelfTitle gives what the host's HostMakeText makes; the String is the test's.
TEST_F(LibraryPlugin, ShelfTitleGivesTheStringHostMakeTextMakes) {
    host.provide<HostString(const char *, int32_t)>(
        "HostMakeText", [this](const char *text, int32_t n) { return host.newString(std::string(text, n)); });
    HostString title = host.callGlobal<HostString>("ShelfTitle", 3);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->buffer + 1, title->length), "she");
    EXPECT_EQ(host.callsTo("HostMakeText").size(), 1u);
}

}  // namespace""")
PY
passes_with_both_compilers "with HostMakeText"
dll=$project/build/clang/bin/LibraryPlugin.dll
VRK_WINEPREFIX=$project/build/wineprefix "$kit/bin/vrk-inspect" "${SANDBOX_OPTIONS[@]}" --notes "$notes" "$dll" >"$work/report.txt" 2>&1 \
    || { cat "$work/report.txt"; fail "vrk-inspect --notes on the project's DLL: exit $?"; }
grep -qF HostMakeText "$work/report.txt" || fail "the report does not name HostMakeText: $(cat "$work/report.txt")"
# The guide's commands, as its reader runs them: every shell line of the kit's README and guide,
# in order and each once, with their placeholders filled in (a scratch folder for /tmp/hello, this project's DLL
# and notes, a folder for the pages, the kit) and, where the kernel refuses namespaces, the
# inspecting commands told to run without a sandbox.
/usr/bin/python3 - "$kit/README.md" "$kit/docs/plugin-authors.md" >"$work/guide-commands" <<'PY' || fail "could not read the guide's commands"
import re, sys
commands = []
for path in sys.argv[1:]:
    text = open(path, encoding="utf-8").read()
    for block in re.findall(r"^```(?:sh)?\n(.*?)^```", text, re.M | re.S):
        for line in block.splitlines():
            command = line.split("  #")[0].strip()
            # Both start with the same quick start: it runs once.
            if re.match(r"(bin/|cd |cmake |script/)", command) and command not in commands:
                commands.append(command)
print("\n".join(commands))
PY
[ "$(wc -l <"$work/guide-commands")" -ge 6 ] || fail "the guide's commands were not found: $(cat "$work/guide-commands")"
export VRK_WINEPREFIX=$project/build/wineprefix
: >"$work/guide.log"
while IFS= read -r command; do
    command=${command//KIT/"$kit"}
    command=${command//\/tmp\/hello/"$work/hello"}
    command=${command//PLUGIN.dll.../"$dll"}
    command=${command//PLUGIN.dll/"$dll"}
    command=${command//OLD.dll/"$dll"}
    command=${command//NEW.dll/"$dll"}
    command=${command//--notes FILE/"--notes $notes"}
    command=${command//OUTDIR/"$work/pages"}
    command=${command//bin\/vrk-inspect /"bin/vrk-inspect ${SANDBOX_OPTIONS[*]} "}
    command=${command//bin\/vrk-docs /"bin/vrk-docs ${SANDBOX_OPTIONS[*]} "}
    case $command in bin/*) command="$kit/$command" ;; esac
    printf '$ %s\n' "$command" >>"$work/guide.log"
    # The lines run in one shell, as a reader types them: a cd holds for the lines after it.
    printf '%s\n' "$command"
done <"$work/guide-commands" >"$work/guide.sh"
(cd "$work" && bash -e "$work/guide.sh") >>"$work/guide.log" 2>&1 || { tail -n 40 "$work/guide.log"; fail "a command of the guide failed"; }
[ -f "$work/pages/reference.html" ] || fail "the guide's vrk-docs wrote no reference.html"
[ -f "$work/hello/build/CMakeCache.txt" ] || fail "the guide's cmake line configured nothing"
echo "vrk-new-plugin Library --class ShelfBookVRK: built and tested as made and with HostMakeText, both compilers; the guide's commands run"
