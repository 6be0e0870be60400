#!/usr/bin/env bash
# script/kit inside the suite's run: it installs the kit under the prefix given and zips the same
# files, modes included, under one top folder named with the version, which the line the kit's
# README.md gives unpacks, modes included; the kit holds what an author
# needs for both compilers and no path of this checkout, and still works once moved.
# Usage: kit_test.sh SOURCE_DIR BINARY_DIR, with VRK_BUILD_DIR naming the scripts' build
# directory.
set -uo pipefail
root=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

PACKAGE_DIR="$work/dist" "$root/script/kit" "$work/kit" >"$work/kit.log" 2>&1 || { cat "$work/kit.log"; echo "FAIL: script/kit"; exit 1; }
version=$(sed -n 's/^version //p' "$build/release.txt")
name="vrk-plugin-kit-$version"
[ "$(cd "$work/dist" && ls)" = "$name.zip" ] || fail "dist holds $(ls "$work/dist"), not $name.zip alone"

mkdir "$work/unzipped"
# Unpacked by the very line the kit's README.md gives, in a folder that holds the zip alone: its
# modes kept with no unzip program, so the commands in bin/ are executable.
unpack=$(grep -x "python3 -c '.*zipfile.*' vrk-plugin-kit-\*\.zip" "$work/kit/README.md")
[ "$(printf '%s\n' "$unpack" | wc -l)" = 1 ] || fail "README.md gives not one unpacking line: $unpack"
cp "$work/dist/$name.zip" "$work/unzipped/"
(cd "$work/unzipped" && bash -c "$unpack") >"$work/unpack.log" 2>&1 || fail "README.md's line does not unpack the zip: $(cat "$work/unpack.log")"
rm "$work/unzipped/$name.zip"
for command in bin/vrk-new-plugin bin/vrk-inspect bin/vrk-docs; do
    [ -x "$work/unzipped/$name/$command" ] || fail "README.md's line leaves $command not executable"
done
[ "$(ls -A "$work/unzipped")" = "$name" ] || fail "the zip's top folders are $(ls -A "$work/unzipped"), not $name"
listing() { (cd "$1" && find . -printf '%y %m %P\n' | LC_ALL=C sort); }
diff <(listing "$work/kit") <(listing "$work/unzipped/$name") || fail "the zip's files or modes differ from the installed kit"
diff -r "$work/kit" "$work/unzipped/$name" >/dev/null || fail "the zip's contents differ from the installed kit"

for file in bin/vrk-new-plugin bin/vrk-inspect bin/vrk-docs bin/plugin-inspect.exe README.md \
            docs/plugin-authors.md docs/notes-format.md docs/plugin-inspect-exit-codes.md share/vrk-plugin-kit/plugin_diff.py \
            lib/cmake/VRKPluginKit/VRKPluginKitConfig.cmake lib/cmake/VRKPluginKit/VRKPluginKitConfigVersion.cmake \
            lib/cmake/VRKPluginKit/VRKPluginKitTargets-clang.cmake lib/cmake/VRKPluginKit/VRKPluginKitTargets-gcc.cmake \
            lib/vrk-plugin-kit/clang/libvrk_testhost.a lib/vrk-plugin-kit/gcc/libvrk_testhost.a \
            include/host/rows.h include/testhost/plugin_host.h src/host/binding.cpp \
            share/vrk-plugin-kit/toolchains/clang-i686.cmake share/vrk-plugin-kit/toolchains/mingw-i686.cmake \
            share/vrk-plugin-kit/refdocs.py share/vrk-plugin-kit/lib.sh share/vrk-plugin-kit/inspect_sandboxed.py \
            share/vrk-plugin-kit/vrk_docs.py share/vrk-plugin-kit/vrk_new_plugin.py share/vrk-plugin-kit/command_line.py; do
    [ -f "$work/kit/$file" ] || fail "the kit has no $file"
done
grep -q "PACKAGE_VERSION \"$version\"" "$work/kit/lib/cmake/VRKPluginKit/VRKPluginKitConfigVersion.cmake" \
    || fail "the package's version is not $version"
! grep -rqF "$root" "$work/kit" || fail "kit files name the checkout: $(grep -rlF "$root" "$work/kit")"
# Nothing in the kit names this tree's own plugins, their classes or their wording tables.
ours=$(sed '1d' "$build/release.txt" | paste -sd'|')
! grep -rqE "$ours|StandardAlertVRK|CFStringVRK|MenuBarVRK|four (libraries|plugins)" "$work/kit" \
    || fail "kit files name this tree's plugins: $(grep -rlE "$ours|StandardAlertVRK|CFStringVRK|MenuBarVRK|four (libraries|plugins)" "$work/kit")"
bytecode=$(cd "$work/unzipped" && find . -name __pycache__ -o -name '*.pyc')
[ -z "$bytecode" ] || fail "the zip carries Python bytecode: $bytecode"
[ ! -e "$work/kit/share/vrk-plugin-kit/wording.py" ] || fail "the kit holds this tree's wording tables"

# Moved, it makes a project that names it where it is now.
mv "$work/kit" "$work/moved"
"$work/moved/bin/vrk-new-plugin" Hello "$work/hello" >/dev/null || fail "the moved kit's vrk-new-plugin"
grep -qxF "KIT=\${VRK_PLUGIN_KIT:-'$work/moved'}" "$work/hello/script/lib.sh" || fail "the new project does not name the moved kit"
[ "$failures" -eq 0 ] || exit 1
echo "script/kit: $name.zip and the kit agree, file for file"
