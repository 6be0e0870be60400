#!/usr/bin/env bash
# The plugin author's kit, from this build, in a temporary directory: installed with CMake's own
# install, with its copy of examples/greeter (the tree's, but for the kit its scripts find); its
# vrk-new-plugin makes the files that copy shares with what it makes (the
# example adds a method to the plugin, its test and its notes file, and names its kit), the
# same given --class=CLASS and "--", files its CMakeLists.txt names whatever the plugin's name, and
# nothing when it refuses (exit 2 with its usage line, or 1, a line saying why); the kit's
# example, copied out of the kit, configures with the kit's toolchain file and
# find_package(VRKPluginKit), builds, and passes its own CTest tests (its test-host test and its
# plugin-inspect run); vrk-inspect exits 0 on its DLL, given by its absolute Unix path; vrk-docs
# writes its pages, or none when its notes do not fit, naming the line that differs, or when the
# plugin contradicts a fixed result, or when the plugin cannot be inspected (exit 1), or for a
# command line it cannot follow (exit 2, with its usage line); a type misspelt in the plugin and
# its notes fails the project's test and vrk-inspect --notes, both naming the type meant.
# Usage: greeter_test.sh SOURCE_DIR BINARY_DIR COMPILER [CMAKE OPTION...]
set -uo pipefail
root=$1 build=$2 compiler=$3
shift 3
source "$root/tests/support/example_kit.sh"  # work, kit, toolchain, without_sandbox, SANDBOX_OPTIONS, fail

"$kit/bin/vrk-new-plugin" Greeter "$work/made" >/dev/null || fail "vrk-new-plugin Greeter"
installed_example greeter  # example: the kit's copy of examples/greeter
for file in CMakeLists.txt script/bootstrap script/test .ci/run .gitignore; do
    cmp -s "$work/made/$file" "$example/$file" || fail "examples/greeter/$file is not what vrk-new-plugin makes: $(diff "$work/made/$file" "$example/$file")"
done
# script/lib.sh differs only in the kit it names.
diff <(grep -v '^KIT=' "$work/made/script/lib.sh") <(grep -v '^KIT=' "$example/script/lib.sh" | sed 's/^# The kit this example is installed in;/# The plugin kit this project was made with;/') \
    || fail "examples/greeter/script/lib.sh is not what vrk-new-plugin makes, but for its kit"
grep -qxF "KIT=\${VRK_PLUGIN_KIT:-'$kit'}" "$work/made/script/lib.sh" || fail "the new project does not name the kit it was made with"
# A kit path is data: quotes, spaces, $(...) and a word of the template's in it are never run
# nor filled in.
odd=$work/"it's a \$(touch $work/ran) @KIT_VERSION@ kit"
mkdir -p "$odd"
cp -r "$kit/." "$odd/"
"$odd/bin/vrk-new-plugin" Odd "$work/odd" >/dev/null || fail "vrk-new-plugin under an odd kit path"
(cd "$work/odd" && bash -c 'source script/lib.sh && printf "%s\n" "$KIT"') >"$work/odd-kit" 2>&1 || fail "the odd project's lib.sh: $(cat "$work/odd-kit")"
{ [ "$(cat "$work/odd-kit")" = "$odd" ] && [ ! -e "$work/ran" ]; } || fail "the odd kit path was not kept as data: $(cat "$work/odd-kit")"
status=0
(cd "$work" && "$kit/bin/vrk-new-plugin" Hello --help >"$work/new-help.txt" 2>&1) || status=$?
{ [ "$status" = 0 ] && [ ! -e "$work/--help" ] && [ ! -e "$work/hello" ] && grep -qxF 'usage: vrk-new-plugin [--class CLASS] [--] NAME [DIR]' "$work/new-help.txt"; } \
    || fail "vrk-new-plugin Hello --help: exit $status, not its help alone: $(cat "$work/new-help.txt")"
for file in $(cd "$work/made" && find . -type f | sed 's|^\./||'); do
    [ -f "$example/$file" ] || fail "examples/greeter has no $file, which vrk-new-plugin makes"
done
# The same project from --class=CLASS and "--"; names holding the words that stand for the file
# stem and the DLL in the template's file names (FILE, PLUGIN) give files the project's
# CMakeLists.txt names.
"$kit/bin/vrk-new-plugin" --class=Greeter -- Greeter "$work/made-again" >/dev/null || fail "vrk-new-plugin --class=Greeter -- Greeter"
diff -r "$work/made" "$work/made-again" >/dev/null || fail "vrk-new-plugin --class=Greeter -- Greeter made another project"
"$kit/bin/vrk-new-plugin" FILEPLUGIN "$work/words" >/dev/null || fail "vrk-new-plugin FILEPLUGIN"
for file in fILEPLUGIN_plugin.cpp fILEPLUGIN_test.cpp interface/FILEPLUGINPlugin.txt; do
    { [ -f "$work/words/$file" ] && grep -qF "$file" "$work/words/CMakeLists.txt"; } \
        || fail "vrk-new-plugin FILEPLUGIN: no $file, or its CMakeLists.txt does not name it: $(cd "$work/words" && find . -type f)"
done
# Its refusals: a command line it cannot follow is 2, with the usage line; a name it cannot use
# or a folder that is not empty is 1; either way nothing is made (here, in an empty folder).
mkdir "$work/refusals"
new_refused() {
    local expected=$1 line=$2 status=0
    shift 2
    (cd "$work/refusals" && "$kit/bin/vrk-new-plugin" "$@") >"$work/new-refused.log" 2>&1 || status=$?
    { [ "$status" = "$expected" ] && grep -qxF -- "$line" "$work/new-refused.log" && [ -z "$(ls -A "$work/refusals")" ]; } \
        || fail "vrk-new-plugin $*: exit $status (not $expected), made $(ls -A "$work/refusals"): $(cat "$work/new-refused.log")"
    [ "$expected" != 2 ] || grep -qxF 'usage: vrk-new-plugin [--class CLASS] [--] NAME [DIR]' "$work/new-refused.log" \
        || fail "vrk-new-plugin $*: no usage line: $(cat "$work/new-refused.log")"
}
new_refused 2 "vrk-new-plugin: name the plugin, and at most one folder"
new_refused 2 "vrk-new-plugin: name the plugin, and at most one folder" Hello hello other
new_refused 2 "vrk-new-plugin: --class names the class" Hello --class
new_refused 2 'vrk-new-plugin: unknown option --hel (an operand that starts with "-" follows "--")' Hello --hel
new_refused 2 'vrk-new-plugin: unknown option --clas (an operand that starts with "-" follows "--")' Hello --clas Book
new_refused 1 "vrk-new-plugin: NAME is a capital letter, then letters and digits (not '-Hello')" -- -Hello
new_refused 1 "vrk-new-plugin: NAME is a capital letter, then letters and digits (not 'hello')" hello
new_refused 1 "vrk-new-plugin: CLASS is a class name: a capital letter, then letters and digits (not 'Shelf_Book')" Hello --class=Shelf_Book
new_refused 1 "vrk-new-plugin: $work/made exists and is not empty" Hello "$work/made"

cp -r "$example" "$work/greeter"
rm -rf "$work/greeter/build"
cmake -S "$work/greeter" -B "$work/build" -G Ninja --toolchain "$kit/share/vrk-plugin-kit/toolchains/$toolchain" \
      -DCMAKE_PREFIX_PATH="$kit" -DVRK_INSPECT_WITHOUT_SANDBOX="$without_sandbox" "$@" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the example does not configure"; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "the example does not build"; }
ctest --test-dir "$work/build" --output-on-failure || fail "the example's tests"
[ "$(ctest --test-dir "$work/build" -N | sed -n 's/^Total Tests: //p')" = 2 ] || fail "the example has not its two tests"

dll=$work/build/bin/GreeterPlugin.dll
VRK_WINEPREFIX=$WINEPREFIX "$kit/bin/vrk-inspect" "${SANDBOX_OPTIONS[@]}" --summary "$dll" || fail "vrk-inspect $dll: exit $?"

# vrk-docs: its pages, with the notes; a notes file that does not fit writes none and names the line.
notes=$work/greeter/interface/GreeterPlugin.txt
VRK_WINEPREFIX=$WINEPREFIX "$kit/bin/vrk-docs" "${SANDBOX_OPTIONS[@]}" "$dll" --notes "$notes" "$work/docs" >"$work/docs.log" 2>&1 \
    || { cat "$work/docs.log"; fail "vrk-docs $dll"; }
[ "$(cd "$work/docs" && ls)" = "$(printf 'GreeterPlugin.md\nREADME.md\nreference.html')" ] || fail "vrk-docs wrote $(ls "$work/docs")"
# The text of the notes' entry line for one asked for on first use is published (as the guide says).
for said in '### <a id="class.Greeter"></a>Greeter' '| call | adds 1 to Count |' '**GreeterAvailable** as Boolean | call | returns true |' \
            'HostLogMessage (on first use: "Greet", once per greeting, until the host gives it)'; do
    grep -qF -- "$said" "$work/docs/GreeterPlugin.md" || fail "GreeterPlugin.md does not say '$said': $(cat "$work/docs/GreeterPlugin.md")"
done
grep -qF '<a href="#GreeterPlugin">GreeterPlugin</a>' "$work/docs/reference.html" || fail "reference.html has no contents entry of the plugin"
sed 's/^class "Greeter" size=4 /class "Greeter" size=8 /' "$notes" >"$work/wrong.txt"
line=$(grep -n '^class "Greeter"' "$work/wrong.txt" | cut -d: -f1)
status=0
VRK_WINEPREFIX=$WINEPREFIX "$kit/bin/vrk-docs" "${SANDBOX_OPTIONS[@]}" "$dll" --notes "$work/wrong.txt" "$work/wrong-docs" >"$work/wrong.log" 2>&1 || status=$?
{ [ "$status" = 1 ] && [ ! -e "$work/wrong-docs" ]; } || fail "vrk-docs with wrong notes: exit $status, pages $(ls "$work/wrong-docs" 2>/dev/null)"
grep -qF "wrong.txt:$line: the file says \"class \"Greeter\" size=8 constructor=none destructor=none\"; the plugin registered \"class \"Greeter\" size=4 " "$work/wrong.log" \
    || fail "vrk-docs with wrong notes does not name the line and both sizes: $(cat "$work/wrong.log")"

# A fixed result the plugin contradicts: exit 8 from vrk-inspect --notes, and vrk-docs writes nothing.
sed 's/^\(global 1 "GreeterAvailable as Boolean" function=own\) -- returns true$/\1 -- returns false/' "$notes" >"$work/contradicted.txt"
status=0
VRK_WINEPREFIX=$WINEPREFIX "$kit/bin/vrk-inspect" "${SANDBOX_OPTIONS[@]}" --notes "$work/contradicted.txt" "$dll" >/dev/null 2>"$work/contradicted.err" || status=$?
{ [ "$status" = 8 ] && grep -qF 'the plugin gave boolean byte 1; the note says "returns false"' "$work/contradicted.err"; } \
    || fail "vrk-inspect with a contradicted note: exit $status: $(cat "$work/contradicted.err")"
status=0
VRK_WINEPREFIX=$WINEPREFIX "$kit/bin/vrk-docs" "${SANDBOX_OPTIONS[@]}" "$dll" --notes "$work/contradicted.txt" "$work/contradicted-docs" >"$work/contradicted.log" 2>&1 || status=$?
{ [ "$status" = 1 ] && [ ! -e "$work/contradicted-docs" ]; } || fail "vrk-docs with a contradicted note: exit $status, pages $(ls "$work/contradicted-docs" 2>/dev/null)"
grep -qxF "vrk-docs: the notes file $work/contradicted.txt does not fit $dll, or $dll contradicts it (above): no page was written" "$work/contradicted.log" \
    || fail "vrk-docs with a contradicted note does not say so: $(cat "$work/contradicted.log")"

# vrk-docs refusing: its exit status and its line, and no folder made. A command line it cannot
# follow is 2, with the usage line (an operand that starts with "-" follows "--"); a notes file
# that does not fit (given as --notes=FILE) and a plugin that cannot be inspected are 1.
refused() {
    local expected=$1 line=$2 status=0
    shift 2
    rm -rf "$work/refused"
    VRK_WINEPREFIX=$WINEPREFIX "$kit/bin/vrk-docs" "${SANDBOX_OPTIONS[@]}" "$@" >"$work/refused.log" 2>&1 || status=$?
    { [ "$status" = "$expected" ] && grep -qxF -- "$line" "$work/refused.log" && [ ! -e "$work/refused" ]; } \
        || fail "vrk-docs $*: exit $status (not $expected), $(ls -d "$work/refused" 2>/dev/null) $(cat "$work/refused.log")"
    [ "$expected" != 2 ] || grep -qxF 'usage: vrk-docs [--notes FILE] [--no-sandbox] [--] PLUGIN.dll OUTDIR' "$work/refused.log" \
        || fail "vrk-docs $*: no usage line: $(cat "$work/refused.log")"
}
refused 2 "vrk-docs: name one plugin and one output folder" "$dll"
refused 2 "vrk-docs: name one plugin and one output folder" "$dll" "$work/refused" "$work/other"
refused 2 "vrk-docs: --notes needs a file" "$dll" "$work/refused" --notes
refused 2 "vrk-docs: unknown option --hel" --hel "$dll" "$work/refused"
refused 2 "vrk-docs: unknown option -x.dll" "$work/refused" -x.dll
refused 1 "vrk-docs: the notes file $work/wrong.txt does not fit $dll, or $dll contradicts it (above): no page was written" \
    --notes="$work/wrong.txt" "$dll" "$work/refused"
refused 1 "vrk-docs: the plugin $notes could not be inspected (exit 3, above): no page was written" -- "$notes" "$work/refused"

# A type misspelt in the plugin and its notes alike: the project's test fails, and vrk-inspect
# --notes names it with the type meant.
sed -i 's/"Greet(times as integer)"/"Greet(times as integr)"/' "$work/greeter/greeter_plugin.cpp" "$notes"
cmake --build "$work/build" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "the misspelt example does not build"; }
ctest --test-dir "$work/build" -R greeter_tests --output-on-failure >"$work/misspelt.log" 2>&1 && fail "the project's test passes a misspelt type"
grep -qF '"integr" (first named in global method 2) is named but not defined here: did you mean "Integer"?' "$work/misspelt.log" \
    || fail "the project's test does not name the misspelt type: $(cat "$work/misspelt.log")"
status=0
VRK_WINEPREFIX=$WINEPREFIX "$kit/bin/vrk-inspect" "${SANDBOX_OPTIONS[@]}" --notes "$notes" "$dll" >/dev/null 2>"$work/misspelt.err" || status=$?
{ [ "$status" = 8 ] && grep -qF 'did you mean "Integer"?' "$work/misspelt.err"; } \
    || fail "vrk-inspect --notes on a misspelt type: exit $status: $(cat "$work/misspelt.err")"
# Without the notes no tool can know whether another plugin defines the type: vrk-inspect says
# what would tell and exits 0, and vrk-docs shows the type as one the plugin does not define,
# with no diagnostic in any page.
status=0
VRK_WINEPREFIX=$WINEPREFIX "$kit/bin/vrk-inspect" "${SANDBOX_OPTIONS[@]}" "$dll" >"$work/misspelt.txt" 2>&1 || status=$?
# shellcheck disable=SC2016 # the backquotes are the line's own
{ [ "$status" = 0 ] && grep -qxF '  "integr" (first named in global method 2) is named but not defined here (did you mean "Integer"?), unless another plugin defines it: a `uses` line in the notes says which' "$work/misspelt.txt"; } \
    || fail "vrk-inspect without notes on a misspelt type: exit $status: $(cat "$work/misspelt.txt")"
VRK_WINEPREFIX=$WINEPREFIX "$kit/bin/vrk-docs" "${SANDBOX_OPTIONS[@]}" "$dll" "$work/misspelt-docs" >"$work/misspelt-docs.log" 2>&1 \
    || fail "vrk-docs without notes on a misspelt type: $(cat "$work/misspelt-docs.log")"
! grep -rlE 'did you mean|not defined here|unless another' "$work/misspelt-docs" || fail "vrk-docs put a diagnostic into a page"
grep -qF 'Types its declarations name that GreeterPlugin.dll does not define, which another plugin may: "integr".' \
    "$work/misspelt-docs/GreeterPlugin.md" || fail "GreeterPlugin.md does not show the type as not defined: $(cat "$work/misspelt-docs/GreeterPlugin.md")"
echo "the kit's examples/greeter built against the kit in $kit, tested, inspected and documented"
