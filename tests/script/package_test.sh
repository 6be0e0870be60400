#!/usr/bin/env bash
# script/package makes a zip holding every plugin of the build, its reference pages (the page for
# plugin authors among them), the user README and SHA256SUMS, and the checksums verify.
# Usage: package_test.sh SOURCE_DIR BUILT_DIR RELEASE_LIST
set -euo pipefail
source_dir=$1 built_dir=$2 release=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
PACKAGE_DIR="$work/out" "$source_dir/script/package" >/dev/null
version=$(sed -n 's/^version //p' "$release")
zip="$work/out/vrk-plugins-$version.zip"
[ -f "$zip" ] || { echo "no $zip"; exit 1; }
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/unpacked"
top="$work/unpacked/vrk-plugins-$version"

expected=$( { echo README.txt; echo SHA256SUMS; echo reference.html; echo docs/reference/README.md
    echo docs/reference/plugin-authors.md
    sed '1d' "$release" | while read -r p; do echo "$p.dll"; echo "docs/reference/$p.md"; done; } | LC_ALL=C sort)
actual=$(cd "$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$expected" != "$actual" ]; then
    echo "the package holds:"; echo "$actual"; echo "expected:"; echo "$expected"; exit 1
fi
(cd "$top" && sha256sum --quiet -c SHA256SUMS) || { echo "checksums do not verify"; exit 1; }
[ "$(wc -l <"$top/SHA256SUMS")" -eq "$(($(echo "$expected" | wc -l) - 1))" ] || { echo "SHA256SUMS misses files"; exit 1; }
sed '1d' "$release" | while read -r p; do
    cmp -s "$top/$p.dll" "$built_dir/$p.dll" || { echo "$p.dll differs from the build"; exit 1; }
done
echo "package vrk-plugins-$version: $(echo "$actual" | wc -l) files, checksums verify"
