#!/usr/bin/env bash
# script/docs after a change that breaks the reference leaves every page as it was, and says what
# is wrong and what to update. It runs in a copy of the checkout's scripts (with the kit's shell
# functions they source), generator, tests (with the notes files) and pages, against the
# plugins already built in the scripts' build directory, so the checkout itself is never touched.
# Usage: docs_broken_change_test.sh SOURCE_DIR BINARY_DIR, with VRK_BUILD_DIR naming the scripts'
# build directory.
set -uo pipefail
source_dir=$1
copy=$(mktemp -d "$2/docs-broken-change.XXXXXX")
trap 'rm -rf "$copy"' EXIT
cp -r "$source_dir/script" "$source_dir/kit" "$source_dir/tools" "$source_dir/docs" "$copy/"
# All of tests/: the notes files, and the tests that the generator's hand-worded sentences name.
cp -r "$source_dir/tests" "$copy/"
menu_notes="$copy/tests/interface/VRKMenuPlugin.txt"
pristine=$(mktemp "$2/VRKMenuPlugin.txt.XXXXXX")
cp "$menu_notes" "$pristine"
trap 'rm -rf "$copy" "$pristine"' EXIT
pages() { (cd "$copy/docs" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
before=$(pages)

failures=0
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }

# breaks NAME SED_SCRIPT MESSAGE...: script/docs, after SED_SCRIPT is applied to the menu plugin's
# notes file, fails, says each MESSAGE on standard error, and leaves the pages alone.
breaks() {
    local name=$1 edit=$2 message
    shift 2
    cp "$pristine" "$menu_notes"
    sed -i "$edit" "$menu_notes"
    cmp -s "$pristine" "$menu_notes" && { fail "$name: the edit changed nothing"; return; }
    local code=0
    "$copy/script/docs" >"$copy/out" 2>"$copy/err" || code=$?
    [ "$code" != 0 ] || fail "$name: script/docs exited 0"
    for message in "$@"; do
        grep -qF -- "$message" "$copy/err" || fail "$name: standard error does not say \"$message\": $(cat "$copy/err")"
    done
    [ "$(pages)" = "$before" ] || fail "$name: the pages changed"
}

breaks "a record that no longer matches" 's/^class "StandardAlertVRK" size=72 /class "StandardAlertVRK" size=70 /' \
    "tests/interface/VRKMenuPlugin.txt does not fit VRKMenuPlugin.dll" \
    'tests/interface/VRKMenuPlugin.txt:18: the file says "class "StandardAlertVRK" size=70 ' \
    "Correct the notes"
breaks "a note the DLL contradicts" 's/"MenuFontSize as integer" function=own assign=own -- returns -1;/"MenuFontSize as integer" function=own assign=own -- returns -3;/' \
    'tests/interface/VRKMenuPlugin.txt:' '"MenuFontSize as integer"' 'the plugin gave integer -1; the note says "returns -3; assignment does nothing"' \
    "the reference pages were left as they were"
breaks "a note with no words for it" 's/-- acts: stored only$/-- acts: hums a tune/' \
    "hums a tune" "the reference pages were left as they were"

[ "$failures" = 0 ] || exit 1
echo "script/docs left the pages as they were after each broken change"
