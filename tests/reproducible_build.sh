#!/usr/bin/env bash
# Builds the plugins again from a copy of the sources at another path, in another build directory,
# with the same toolchain file, and checks that every plugin DLL is byte for byte the one in
# BUILT_DIR.
# Usage: reproducible_build.sh SOURCE_DIR BUILT_DIR TOOLCHAIN_FILE [CMAKE_OPTION...]
set -euo pipefail
source_dir=$1 built_dir=$2 toolchain=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/elsewhere/sources"
mkdir -p "$copy"
tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$copy" -xf -
# The copy's own toolchain file: the sources, the flags and the compiler all come from the copy.
cmake -S "$copy" -B "$work/other-build" -G Ninja --toolchain "$copy/cmake/$(basename "$toolchain")" \
    -DVRK_BUILD_TESTS=OFF -DVRK_DIST_DIR= "$@" >/dev/null
cmake --build "$work/other-build" --target plugins >/dev/null
status=0
count=0
for dll in "$work"/other-build/bin/*.dll; do
    name=$(basename "$dll")
    count=$((count + 1))
    if cmp -s "$dll" "$built_dir/$name"; then
        echo "identical: $name ($(stat -c %s "$dll") bytes)"
    else
        echo "DIFFERENT: $name"
        status=1
    fi
done
[ "$count" -gt 0 ] || { echo "no plugin was built"; exit 1; }
exit $status
