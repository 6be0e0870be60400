#!/usr/bin/env bash
# examples/shelf, the example of a plugin that does real work, as the kit installed from this build
# in a temporary directory holds it (the tree's, but for the kit its scripts find): its scripts and
# CMakeLists.txt are what `vrk-new-plugin Shelf --class ShelfBookVRK` makes (CMakeLists.txt with
# IMPORT_LIBRARIES added); the kit's copy, where it lies, configures with the kit's toolchain file
# into a build folder elsewhere, builds, passes its own CTest tests (its test-host
# test, calls by declaration and the reference check included, and its plugin-inspect run); and
# vrk-inspect --notes passes on its DLL and names the made-up entry points it asks for.
# Usage: shelf_test.sh SOURCE_DIR BINARY_DIR COMPILER [CMAKE OPTION...]
set -uo pipefail
root=$1 build=$2 compiler=$3
shift 3
source "$root/tests/support/example_kit.sh"  # work, kit, toolchain, without_sandbox, SANDBOX_OPTIONS, fail
installed_example shelf  # example: the kit's copy of examples/shelf
"$kit/bin/vrk-new-plugin" Shelf --class ShelfBookVRK "$work/made" >/dev/null || fail "vrk-new-plugin Shelf --class ShelfBookVRK"
for file in script/bootstrap script/test .ci/run .gitignore; do
    cmp -s "$work/made/$file" "$example/$file" || fail "examples/shelf/$file is not what vrk-new-plugin makes"
done
diff <(grep -v '^KIT=' "$work/made/script/lib.sh") <(grep -v '^KIT=' "$example/script/lib.sh" | sed 's/^# The kit this example is installed in;/# The plugin kit this project was made with;/') \
    || fail "examples/shelf/script/lib.sh is not what vrk-new-plugin makes, but for its kit"
diff "$work/made/CMakeLists.txt" <(grep -vx '    IMPORT_LIBRARIES user32)' "$example/CMakeLists.txt" | sed 's/^    SOURCES shelf_plugin.cpp$/&)/') \
    || fail "examples/shelf/CMakeLists.txt is not what vrk-new-plugin makes, but for IMPORT_LIBRARIES"

cmake -S "$example" -B "$work/build" -G Ninja --toolchain "$kit/share/vrk-plugin-kit/toolchains/$toolchain" \
      -DCMAKE_PREFIX_PATH="$kit" -DVRK_INSPECT_WITHOUT_SANDBOX="$without_sandbox" "$@" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the example does not configure"; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "the example does not build"; }
! grep -q 'warning' "$work/build.log" || fail "the example's build warns: $(grep -A3 warning "$work/build.log")"
ctest --test-dir "$work/build" --output-on-failure || fail "the example's tests"
[ "$(ctest --test-dir "$work/build" -N | sed -n 's/^Total Tests: //p')" = 2 ] || fail "the example has not its two tests"

dll=$work/build/bin/ShelfPlugin.dll
VRK_WINEPREFIX=$WINEPREFIX "$kit/bin/vrk-inspect" "${SANDBOX_OPTIONS[@]}" --notes "$example/interface/ShelfPlugin.txt" "$dll" >"$work/report.txt" 2>&1 \
    || { cat "$work/report.txt"; fail "vrk-inspect --notes $dll: exit $?"; }
for entry in HostMakeText HostRaiseEvent; do
    grep -qF "$entry" "$work/report.txt" || fail "the report does not name $entry: $(cat "$work/report.txt")"
done
echo "the kit's examples/shelf built against the kit in $kit, tested and inspected"
