#!/usr/bin/env bash
# shellcheck disable=SC2016 # the texts of the files it plants stand in single quotes, unexpanded
# Each gate of gate.sh, over a small tree outside any checkout: clean on sound files, and failing,
# with the file named, once one file with a planted fault joins them.
# Usage: planted_faults_test.sh SOURCE_DIR
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# gate: sound file name, its text; faulty file name, its text (the fault it plants).
sound_shell='#!/usr/bin/env bash
name=${1:-world}
echo "hello, $name"'
faulty_shell='#!/bin/sh
rm -rf $1/cache'                                        # an unquoted expansion (SC2086)
sound_python='import sys

print(sys.argv[1:])'
faulty_python='import os
print(undefined_name)'                                   # an unused import and an undefined name
crowded_python='import sys

print(sys.argv[1:], sep="" ,end="")'                     # a space before a comma (pycodestyle's E203)
unsorted_python='import sys
import os
print(os.sep, sys.argv[1:])'                             # imports out of isort's order
sound_cpp='int answer() { return 42; }'
faulty_cpp='int answer()   {return 42;}'                # not in .clang-format's layout

plant() {
    local gate=$1 sound_name=$2 sound=$3 faulty_name=$4 faulty=$5 tree out
    tree=$(mktemp -d "$work/$gate.XXXXXX")
    mkdir -p "$tree/build"
    cp "$root/.clang-format" "$root/setup.cfg" "$tree/"
    printf '%s\n' "$sound" >"$tree/$sound_name"
    # A faulty file in build/ is never looked at.
    printf '%s\n' "$faulty" >"$tree/build/$faulty_name"
    out=$(bash "$root/tests/lint/gate.sh" "$gate" "$tree" 2>&1) || fail "$gate: sound files fail: $out"
    printf '%s\n' "$faulty" >"$tree/$faulty_name"
    out=$(bash "$root/tests/lint/gate.sh" "$gate" "$tree" 2>&1)
    local status=$?
    [ "$status" = 1 ] || fail "$gate: exit $status, not 1, with $faulty_name planted: $out"
    grep -qF "$faulty_name" <<<"$out" || fail "$gate: the finding does not name $faulty_name: $out"
}

# The faulty shell script has no extension: the gate tells it by its first line.
plant shell hello.sh "$sound_shell" clean-cache "$faulty_shell"
plant python hello.py "$sound_python" broken.py "$faulty_python"
plant python hello.py "$sound_python" crowded.py "$crowded_python"
plant python hello.py "$sound_python" unsorted.py "$unsorted_python"
plant cpp answer.cpp "$sound_cpp" crooked.h "$faulty_cpp"

# In a checkout the gate takes git's list: a file git does not track yet is gated, one it ignores
# is not.
checkout=$work/checkout
mkdir -p "$checkout"
printf '%s\n' "$sound_shell" >"$checkout/hello.sh"
printf 'ignored.sh\n' >"$checkout/.gitignore"
printf '%s\n' "$faulty_shell" >"$checkout/ignored.sh"
{ git -C "$checkout" init -q && git -C "$checkout" add hello.sh .gitignore; } || fail "git init in $checkout"
out=$(bash "$root/tests/lint/gate.sh" shell "$checkout" 2>&1) || fail "shell, in a checkout: a file git ignores is gated: $out"
printf '%s\n' "$faulty_shell" >"$checkout/new-script.sh"
out=$(bash "$root/tests/lint/gate.sh" shell "$checkout" 2>&1)
status=$?
{ [ "$status" = 1 ] && grep -qF new-script.sh <<<"$out"; } \
    || fail "shell, in a checkout: a file git does not track yet is not gated: exit $status: $out"

[ "$failures" -eq 0 ] || exit 1
echo "each gate fails on its planted fault and passes without it"
