#!/usr/bin/env bash
# A plugin that calls what a plugin DLL does not have (here new, and malloc) fails to link with one
# line from vrk_add_plugin after the linker's own messages, naming what is missing and what to do;
# a plugin that lacks only a function of its own gets the linker's messages alone. Each a project
# built against the kit installed from this build.
# Usage: runtime_link_test.sh SOURCE_DIR BINARY_DIR COMPILER [CMAKE OPTION...]
set -uo pipefail
root=$1 build=$2 compiler=$3
shift 3
source "$root/tests/support/example_kit.sh"  # work, kit, toolchain, fail

# Each case: the plugin's source (what its start-up calls is linked: GNU ld names no symbol of a
# section it drops), and the line of vrk_add_plugin's the build must print (empty: none).
cases=(
    '#include <cstdlib>
#include "host/binding.h"
int *made;
void *taken;
void pluginStartUp() { made = new int(3); taken = std::malloc(4); }|vrk_add_plugin(P): the link needs the C or C++ runtime, which a plugin DLL does not have: the C++ heap (new and delete) (operator new(unsigned int)); the C heap (malloc).'
    '#include "host/binding.h"
int ownFunction();
int used;
void pluginStartUp() { used = ownFunction(); }|'
)
n=0
for case in "${cases[@]}"; do
    source=${case%%|*} says=${case#*|} n=$((n + 1))
    project=$work/project$n
    mkdir -p "$project"
    printf '%s\n' "$source" >"$project/a.cpp"
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(Probe VERSION 1.0.0 LANGUAGES CXX RC)\nset(CMAKE_CXX_STANDARD 20)\nfind_package(VRKPluginKit REQUIRED)\nvrk_add_plugin(P SOURCES a.cpp)\n' \
        >"$project/CMakeLists.txt"
    cmake -S "$project" -B "$project/build" -G Ninja --toolchain "$kit/share/vrk-plugin-kit/toolchains/$toolchain" \
        -DCMAKE_PREFIX_PATH="$kit" "$@" >"$project/out" 2>&1 || fail "case $n did not configure: $(cat "$project/out")"
    if cmake --build "$project/build" >"$project/out" 2>&1; then
        fail "case $n linked: $(cat "$project/out")"
    fi
    grep -q 'undefined' "$project/out" || fail "case $n: no message of the linker's: $(cat "$project/out")"
    if [ -n "$says" ]; then
        grep -qF -- "$says" "$project/out" || fail "case $n: not the line '$says': $(cat "$project/out")"
        [ "$(grep -c '^vrk_add_plugin(P): ' "$project/out")" = 1 ] || fail "case $n: not one line: $(cat "$project/out")"
    elif grep -q 'vrk_add_plugin(P): ' "$project/out"; then
        fail "case $n: a line for the runtime where none is missing: $(cat "$project/out")"
    fi
done
echo "runtime link: the runtime a plugin lacks named in one line, each linker's own messages kept"
