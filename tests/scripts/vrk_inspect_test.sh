#!/usr/bin/env bash
# The kit's vrk-inspect, installed from this build into a temporary directory, on this build's
# plugins, in a Wine prefix of this test's own (a copy of the scripts' prefix, with no server up):
#   - several plugins in one call: one report each, in the order named (text under a heading line
#     naming each, JSON as one document holding all), the exit status the highest of their codes;
#   - one Wine server for the whole call, and no Wine process left once it ends, however it ends
#     (success, failure, SIGINT, SIGTERM, SIGHUP), nor its temporary files;
#   - --notes that do not fit name each differing line, what the file says and what the plugin
#     registered, and a fixed result the plugin contradicts is exit 8; --diff runs the kit's plugin-diff on DLLs and vrk-inspect's own JSON.
# Usage: vrk_inspect_test.sh SOURCE_DIR BINARY_DIR, with VRK_BUILD_DIR naming the scripts' build
# directory.
set -uo pipefail
root=$1 build=$2
bin=$build/bin
[ -f "$VRK_BUILD_DIR/wineprefix/.prepared-2" ] || { echo "FAIL: no Wine prefix in $VRK_BUILD_DIR: run the suite through script/test"; exit 1; }
work=$(mktemp -d "$VRK_BUILD_DIR/vrk-inspect-test.XXXXXX")
prefix=$work/wineprefix
cleanup() {
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
failures=0
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$work/kit" >"$work/install.log" || { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
# The scripts' prefix, hard-linked, its registry files copied (Wine rewrites those).
cp -al "$VRK_BUILD_DIR/wineprefix" "$prefix"
find "$prefix" -maxdepth 1 -name '*.reg' | while read -r reg; do cp --remove-destination "$(readlink -f "$reg")" "$reg.copy" && mv "$reg.copy" "$reg"; done
unset WINEPREFIX VRK_WINE_SERVER
export VRK_WINEPREFIX=$prefix TMPDIR=$work/tmp
mkdir "$TMPDIR"
vrk_inspect=$work/kit/bin/vrk-inspect

source "$root/tests/scripts/prefix_processes.sh"  # leftovers, worker_running
left_behind() {
    [ -z "$(leftovers)" ] || fail "$1: Wine processes left:$(leftovers)"
    # Its own, that is: Wine keeps a folder of its own there.
    [ -z "$(cd "$TMPDIR" && ls -d tmp.* 2>/dev/null)" ] || fail "$1: temporary files left: $(ls -A "$TMPDIR")"
}
# Samples the Wine servers of the prefix while a command runs, until its session starts to end (a
# "wineserver -k" is seen); how many there were goes to $work/server-count. A Wine program that was
# starting just as the server ended may start a server of its own, which the end of the session
# then ends too: that one is no second server of the call's.
count_servers() {
    local log=$work/servers
    : >"$log"
    ( while ! grep -q ' -k $' "$log"; do
          # shellcheck disable=SC2013 # the names are /proc/N/environ, one word each
          for file in $(grep -lzx "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null); do
              grep -qz 'wineserver' "${file%/environ}/cmdline" 2>/dev/null &&
                  echo "${file%/environ} $(tr '\0' ' ' <"${file%/environ}/cmdline" 2>/dev/null)" >>"$log"
          done
          sleep 0.02
      done ) &
    local sampler=$!
    "$@"
    local status=$?
    kill "$sampler" 2>/dev/null; wait "$sampler" 2>/dev/null
    sort -u "$log" >"$work/servers-seen"
    # "wineserver -k", which stops the server at the end, is no server of its own.
    grep -v ' -k $' "$work/servers-seen" | cut -d' ' -f1 | sort -u | wc -l >"$work/server-count"
    return "$status"
}

four=("$bin/VRKCFPlugin.dll" "$bin/VRKMenuPlugin.dll" "$bin/VRKWindowPlugin.dll" "$bin/VRKCarbonEventsPlugin.dll")

# ---- Four sound plugins: one JSON document, one server ------------------------------------------
status=0
count_servers "$vrk_inspect" --json "${four[@]}" >"$work/four.json" 2>"$work/four.err" || status=$?
[ "$status" = 0 ] || fail "four sound plugins: exit $status: $(cat "$work/four.err")"
[ "$(cat "$work/server-count")" = 1 ] || fail "four plugins ran under $(cat "$work/server-count") Wine servers, not one: $(cat "$work/servers-seen")"
/usr/bin/python3 - "$work/four.json" "${four[@]}" <<'PY' || fail "four plugins: the JSON document"
import json, os, sys
doc = json.load(open(sys.argv[1]))
files = sys.argv[2:]
assert list(doc) == ["plugins"], list(doc)
assert [p["file"] for p in doc["plugins"]] == files, [p["file"] for p in doc["plugins"]]
for p, f in zip(doc["plugins"], files):
    assert p["exitCode"] == 0 and p["error"] is None, p
    assert p["report"]["plugin"] == os.path.basename(f), p["report"]["plugin"]
PY
left_behind "four sound plugins"

# ---- Plugins that fail: the highest code, each report under its own heading ---------------------
# A file too short for a DOS header, of this test's own (no other test's file, which may not be there yet).
printf MZ >"$work/tiny.dll"
mixed=("$bin/VRKWindowPlugin.dll" "$bin/hostile_duplicate_class.dll" "$work/tiny.dll" "$bin/broken_fault.dll")
# format: the exit status, and what the output holds
status=0
"$vrk_inspect" "${mixed[@]}" >"$work/mixed.txt" 2>"$work/mixed.err" || status=$?
[ "$status" = 7 ] || fail "mixed plugins: exit $status, not 7 (the highest of 0, 7, 3 and 5)"
diff <(grep '^==> ' "$work/mixed.txt") <(printf '==> %s\n' "${mixed[@]}") || fail "mixed plugins: the heading lines"
for said in "tiny.dll: not a PE32 DLL" "broken_fault.dll: start-up faulted" "is registered twice"; do
    grep -qF "$said" "$work/mixed.err" || fail "mixed plugins: standard error does not say \"$said\": $(cat "$work/mixed.err")"
done
status=0
"$vrk_inspect" --json "${mixed[@]}" >"$work/mixed.json" 2>/dev/null || status=$?
[ "$status" = 7 ] || fail "mixed plugins in JSON: exit $status, not 7"
/usr/bin/python3 - "$work/mixed.json" <<'PY' || fail "mixed plugins: the JSON document"
import json, sys
plugins = json.load(open(sys.argv[1]))["plugins"]
assert [p["exitCode"] for p in plugins] == [0, 7, 3, 5], [p["exitCode"] for p in plugins]
assert plugins[1]["report"]["findings"], plugins[1]          # exit 7 still has its report
assert plugins[2]["report"] is None and "not a PE32 DLL" in plugins[2]["error"], plugins[2]
assert plugins[3]["report"] is None and "faulted" in plugins[3]["error"], plugins[3]
PY
left_behind "mixed plugins"

# ---- Command lines it refuses before Wine starts: 2 -------------------------------------------
for args in "--bogus ${four[0]}" "" "--notes $root/tests/interface/VRKCFPlugin.txt ${four[0]} ${four[1]}"; do
    status=0
    # shellcheck disable=SC2086
    "$vrk_inspect" $args >/dev/null 2>"$work/usage.err" || status=$?
    { [ "$status" = 2 ] && grep -q '^usage: vrk-inspect' "$work/usage.err"; } || fail "vrk-inspect $args: exit $status, not 2 with the usage"
done

# ---- Notes that do not fit: each line, the file's words, the plugin's -------------------------
sed -e 's/^class "StandardAlertVRK" size=72 /class "StandardAlertVRK" size=70 /' \
    -e 's/^  method 1 "Run" /  method 1 "Runs" /' "$root/tests/interface/VRKMenuPlugin.txt" >"$work/notes.txt"
line=$(grep -n '^class "StandardAlertVRK"' "$work/notes.txt" | cut -d: -f1)
status=0
"$vrk_inspect" --summary --notes "$work/notes.txt" "$bin/VRKMenuPlugin.dll" >/dev/null 2>"$work/notes.err" || status=$?
[ "$status" = 8 ] || fail "notes that do not fit: exit $status, not 8"
method=$(grep -n '^  method 1 "Runs"' "$work/notes.txt" | cut -d: -f1)
# The notes file as plugin-inspect was given it: a Windows path.
for said in "notes.txt:$line: the file says \"class \"StandardAlertVRK\" size=70 constructor=none destructor=own\"; the plugin registered \"class \"StandardAlertVRK\" size=72 constructor=none destructor=own\"" \
            "notes.txt:$method: the file says \"  method 1 \"Runs\" function="; do
    grep -qF "$said" "$work/notes.err" || fail "notes that do not fit: standard error does not say \"$said\": $(cat "$work/notes.err")"
done

# A function word differs as any other word of the line does.
sed 's/^  method 2 "ModifiedVRK as Boolean" function=own/  method 2 "ModifiedVRK as Boolean" function=same as method 1/' \
    "$root/tests/interface/VRKWindowPlugin.txt" >"$work/words.txt"
line=$(grep -n '^  method 2 "ModifiedVRK' "$work/words.txt" | cut -d: -f1)
status=0
"$vrk_inspect" --notes "$work/words.txt" "$bin/VRKWindowPlugin.dll" >/dev/null 2>"$work/words.err" || status=$?
{ [ "$status" = 8 ] && grep -qF "words.txt:$line: the file says \"  method 2 \"ModifiedVRK as Boolean\" function=same as method 1" "$work/words.err" \
    && [ "$(wc -l <"$work/words.err")" = 1 ]; } || fail "notes with a function word changed: exit $status: $(cat "$work/words.err")"

# A fixed result the plugin contradicts: plugin-inspect's worker calls it, exit 8.
sed 's/-- returns 0$/-- returns 4/' "$root/tests/interface/VRKMenuPlugin.txt" >"$work/contradicted.txt"
cmp -s "$work/contradicted.txt" "$root/tests/interface/VRKMenuPlugin.txt" && fail "the edit to returns 4 changed nothing"
status=0
"$vrk_inspect" --notes "$work/contradicted.txt" "$bin/VRKMenuPlugin.dll" >/dev/null 2>"$work/contradicted.err" || status=$?
{ [ "$status" = 8 ] && grep -qF 'the plugin gave integer 0; the note says "returns 4"' "$work/contradicted.err"; } \
    || fail "a contradicted returns note: exit $status: $(cat "$work/contradicted.err")"

# ---- --diff: the kit's plugin-diff, one server for both DLLs ----------------------------------
"$vrk_inspect" --json "$bin/VRKMenuPlugin.dll" >"$work/menu.json" 2>/dev/null || fail "vrk-inspect --json VRKMenuPlugin.dll"
status=0
count_servers "$vrk_inspect" --diff "$work/menu.json" "$bin/VRKMenuPlugin.dll" >"$work/diff.txt" 2>&1 || status=$?
[ "$status" = 0 ] || fail "--diff of a plugin with its own report: exit $status: $(cat "$work/diff.txt")"
[ "$(cat "$work/server-count")" = 1 ] || fail "--diff ran under $(cat "$work/server-count") Wine servers, not one: $(cat "$work/servers-seen")"
sed 's/"Run"/"Runs"/' "$work/menu.json" >"$work/renamed.json"
status=0
"$vrk_inspect" --diff "$bin/VRKMenuPlugin.dll" "$work/renamed.json" --json >"$work/diff.json" 2>&1 || status=$?
[ "$status" = 12 ] || fail "--diff with a method renamed: exit $status, not 12 (a breaking change): $(cat "$work/diff.json")"
grep -qF '"Runs"' "$work/diff.json" || fail "--diff --json does not name the renamed method"
left_behind "--diff"

# ---- Interrupted: the signal's status, nothing left -------------------------------------------
for case in "INT 130" "TERM 143" "HUP 129"; do
    read -r signal expected <<<"$case"
    # A background job would start with SIGINT ignored, as if no one could press Ctrl-C on it.
    env --default-signal=INT "$vrk_inspect" --timeout-ms 60000 "$bin/broken_hang.dll" "${four[@]}" >/dev/null 2>&1 &
    run=$!
    for _ in $(seq 150); do worker_running && break; sleep 0.1; done
    worker_running || fail "SIG$signal: the hanging plugin never got going"
    kill -s "$signal" "$run"
    status=0
    timeout 20 tail --pid="$run" -f /dev/null || fail "SIG$signal: vrk-inspect did not end"
    wait "$run" || status=$?
    [ "$status" = "$expected" ] || fail "SIG$signal: exit $status, not $expected"
    left_behind "SIG$signal"
done

[ "$failures" -eq 0 ] || exit 1
echo "vrk-inspect: several plugins in one call under one Wine server, nothing left behind"
