#!/usr/bin/env bash
# The kit's CMake functions refuse a call they cannot follow, each in one message that names the
# function and the keyword: a project configured against the kit installed from this build, once
# per mistake, must stop with that message (and a call without a mistake must configure).
# Usage: cmake_arguments_test.sh SOURCE_DIR BINARY_DIR COMPILER [CMAKE OPTION...]
set -uo pipefail
root=$1 build=$2 compiler=$3
shift 3
source "$root/tests/support/example_kit.sh"  # work, kit, toolchain

# Each case: the calls after the plugin P is added, and what cmake must say (empty: it configures).
cases=(
    'vrk_add_plugin(Q SOURCES a.cpp IMPORT_LIBRARY user32)|vrk_add_plugin(Q): SOURCES holds "IMPORT_LIBRARY", which reads as a keyword'
    'vrk_add_plugin(Q a.cpp)|vrk_add_plugin(Q): "a.cpp" follows none of its keywords (DESCRIPTION, SOURCES, IMPORT_LIBRARIES)'
    'vrk_add_plugin(Q DESCRIPTION)|vrk_add_plugin(Q): DESCRIPTION is given no value'
    'vrk_add_plugin(Q DESCRIPTION "a plugin")|vrk_add_plugin(Q): no SOURCES'
    'vrk_add_plugin_test(T SOURCES a.cpp PLUGIN P)|vrk_add_plugin_test(T): SOURCES holds "PLUGIN", which reads as a keyword'
    'vrk_add_plugin_test(T SOURCES a.cpp NOTES)|vrk_add_plugin_test(T): NOTES is given no value'
    'vrk_add_plugin_inspection(I PLUGN P)|vrk_add_plugin_inspection(I): "PLUGN P" follows none of its keywords (PLUGIN, NOTES)'
    'vrk_add_plugin_inspection(I NOTES n.txt)|vrk_add_plugin_inspection(I): no PLUGIN'
    'vrk_add_plugin_test(T SOURCES a.cpp PLUGINS P)
vrk_add_plugin_inspection(I PLUGIN P NOTES n.txt)|'
)
failures=0
n=0
for case in "${cases[@]}"; do
    calls=${case%%|*} says=${case#*|} n=$((n + 1))
    project=$work/project$n
    mkdir -p "$project"
    touch "$project/a.cpp" "$project/n.txt"
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(Probe VERSION 1.0.0 LANGUAGES CXX)\nfind_package(VRKPluginKit REQUIRED)\nenable_testing()\nvrk_add_plugin(P SOURCES a.cpp)\n%s\n' \
        "$calls" >"$project/CMakeLists.txt"
    status=0
    cmake -S "$project" -B "$project/build" -G Ninja --toolchain "$kit/share/vrk-plugin-kit/toolchains/$toolchain" \
        -DCMAKE_PREFIX_PATH="$kit" "$@" \
        >"$project/out" 2>&1 || status=$?
    # CMake folds a message's lines: compared as one line of words.
    said=$(tr -s ' \n' ' ' <"$project/out")
    if [ -z "$says" ]; then
        [ "$status" = 0 ] || { echo "FAIL: $calls: did not configure: $(cat "$project/out")"; failures=$((failures + 1)); }
    elif [ "$status" = 0 ] || [[ $said != *"$says"* ]]; then
        echo "FAIL: $calls: exit $status, not the message '$says': $said"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "cmake arguments: each mistake refused in one message naming the function and the keyword"
