#!/usr/bin/env bash
# The kit's vrk-inspect, installed from this build into a temporary directory, on this build's
# plugins, in a Wine prefix of this test's own (a copy of the scripts' prefix, with no server up):
#   - several plugins in one call: one report each, in the order named (text under a heading line
#     naming each, JSON as one document holding all), the exit status the highest of their codes;
#   - each plugin in a sandbox of its own (without one where the kernel refuses namespaces:
#     tests/support/sandbox.sh), and no Wine process left once it ends, however it ends
#     (success, failure, SIGINT, SIGTERM, SIGHUP), nor any temporary file; nothing on standard
#     error but plugin-inspect's lines;
#   - --notes that do not fit name each differing line, what the file says and what the plugin
#     registered, and a fixed result the plugin contradicts is exit 8; --diff runs the kit's
#     plugin-diff on DLLs and vrk-inspect's own JSON, also from a kit whose path is not ASCII;
#   - the exit status is the highest code, not the first failing plugin's; two plugins of one file
#     name are told apart in --summary;
#   - vrk-docs, which runs the same runner and waits for it, ends the same way on a signal;
#   - the word a forger would read from the worker's memory as the run's exit code (the first one in
#     its range) differs from run to run.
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
source "$root/tests/support/sandbox.sh"  # SANDBOX_OPTIONS
kit_inspect=$work/kit/bin/vrk-inspect
vrk_inspect=("$kit_inspect" "${SANDBOX_OPTIONS[@]}")

source "$root/tests/support/prefix_processes.sh"  # leftovers, worker_running
left_behind() {
    [ -z "$(leftovers)" ] || fail "$1: Wine processes left:$(leftovers)"
    # Its own, that is (mktemp's and Python's): Wine keeps a folder of its own there.
    [ -z "$(cd "$TMPDIR" && ls -d tmp* 2>/dev/null)" ] || fail "$1: temporary files left: $(ls -A "$TMPDIR")"
}
four=("$bin/VRKCFPlugin.dll" "$bin/VRKMenuPlugin.dll" "$bin/VRKWindowPlugin.dll" "$bin/VRKCarbonEventsPlugin.dll")

# ---- Four sound plugins: one JSON document ------------------------------------------------
status=0
"${vrk_inspect[@]}" --json "${four[@]}" >"$work/four.json" 2>"$work/four.err" || status=$?
{ [ "$status" = 0 ] && [ ! -s "$work/four.err" ]; } || fail "four sound plugins: exit $status: $(cat "$work/four.err")"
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
# The first to fail gives 3, the highest code is 7 and neither first nor last.
mixed=("$work/tiny.dll" "$bin/hostile_duplicate_class.dll" "$bin/VRKWindowPlugin.dll" "$bin/broken_fault.dll")
# format: the exit status, and what the output holds
status=0
"${vrk_inspect[@]}" "${mixed[@]}" >"$work/mixed.txt" 2>"$work/mixed.err" || status=$?
[ "$status" = 7 ] || fail "mixed plugins: exit $status, not 7 (the highest of 3, 7, 0 and 5)"
diff <(grep '^==> ' "$work/mixed.txt") <(printf '==> %s\n' "${mixed[@]}") || fail "mixed plugins: the heading lines"
for said in "plugin-inspect: $work/tiny.dll: not a PE32 DLL" "plugin-inspect: $bin/broken_fault.dll: start-up faulted" "is registered twice"; do
    grep -qF "$said" "$work/mixed.err" || fail "mixed plugins: standard error does not say \"$said\": $(cat "$work/mixed.err")"
done
status=0
"${vrk_inspect[@]}" --json "${mixed[@]}" >"$work/mixed.json" 2>/dev/null || status=$?
[ "$status" = 7 ] || fail "mixed plugins in JSON: exit $status, not 7"
/usr/bin/python3 - "$work/mixed.json" <<'PY' || fail "mixed plugins: the JSON document"
import json, sys
plugins = json.load(open(sys.argv[1]))["plugins"]
assert [p["exitCode"] for p in plugins] == [3, 7, 0, 5], [p["exitCode"] for p in plugins]
assert plugins[1]["report"]["findings"], plugins[1]          # exit 7 still has its report
assert plugins[0]["report"] is None and "not a PE32 DLL" in plugins[0]["error"], plugins[0]
assert plugins[3]["report"] is None and "faulted" in plugins[3]["error"], plugins[3]
PY
left_behind "mixed plugins"

# ---- vrk-docs' own lines begin with its name, the plugin's keep their form ---------------------
status=0
"$work/kit/bin/vrk-docs" "${SANDBOX_OPTIONS[@]}" "$work/tiny.dll" "$work/tiny-pages" >/dev/null 2>"$work/docs.err" || status=$?
{ [ "$status" = 1 ] && grep -q '^vrk-docs: the plugin .* could not be inspected' "$work/docs.err" &&
    ! grep -qv -e '^vrk-docs: ' -e "^plugin-inspect: $work/tiny.dll: " "$work/docs.err"; } \
    || fail "vrk-docs on a file that is no DLL: exit $status: $(cat "$work/docs.err")"

# ---- Command lines it refuses before Wine starts: 2 -------------------------------------------
# --markdown is the command's own to refuse, in its own name: no plugin runs.
for args in "--bogus ${four[0]}" "" "--notes $root/tests/interface/VRKCFPlugin.txt ${four[0]} ${four[1]}" "--markdown ${four[0]}"; do
    status=0
    # shellcheck disable=SC2086
    "${vrk_inspect[@]}" $args >/dev/null 2>"$work/usage.err" || status=$?
    { [ "$status" = 2 ] && [ "$(wc -l <"$work/usage.err")" = 1 ] && grep -q '^vrk-inspect: .*(see vrk-inspect --help)$' "$work/usage.err"; } \
        || fail "vrk-inspect $args: exit $status, not 2 with one line: $(cat "$work/usage.err")"
done

# ---- Notes that do not fit: each line, the file's words, the plugin's -------------------------
sed -e 's/^class "StandardAlertVRK" size=72 /class "StandardAlertVRK" size=70 /' \
    -e 's/^  method 1 "Run" /  method 1 "Runs" /' "$root/tests/interface/VRKMenuPlugin.txt" >"$work/notes.txt"
line=$(grep -n '^class "StandardAlertVRK"' "$work/notes.txt" | cut -d: -f1)
status=0
"${vrk_inspect[@]}" --summary --notes "$work/notes.txt" "$bin/VRKMenuPlugin.dll" >/dev/null 2>"$work/notes.err" || status=$?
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
"${vrk_inspect[@]}" --notes "$work/words.txt" "$bin/VRKWindowPlugin.dll" >/dev/null 2>"$work/words.err" || status=$?
{ [ "$status" = 8 ] && grep -qF "words.txt:$line: the file says \"  method 2 \"ModifiedVRK as Boolean\" function=same as method 1" "$work/words.err" \
    && [ "$(wc -l <"$work/words.err")" = 1 ]; } || fail "notes with a function word changed: exit $status: $(cat "$work/words.err")"

# A fixed result the plugin contradicts: plugin-inspect's worker calls it, exit 8.
sed 's/-- returns 0$/-- returns 4/' "$root/tests/interface/VRKMenuPlugin.txt" >"$work/contradicted.txt"
cmp -s "$work/contradicted.txt" "$root/tests/interface/VRKMenuPlugin.txt" && fail "the edit to returns 4 changed nothing"
status=0
"${vrk_inspect[@]}" --notes "$work/contradicted.txt" "$bin/VRKMenuPlugin.dll" >/dev/null 2>"$work/contradicted.err" || status=$?
{ [ "$status" = 8 ] && grep -qF 'the plugin gave integer 0; the note says "returns 4"' "$work/contradicted.err"; } \
    || fail "a contradicted returns note: exit $status: $(cat "$work/contradicted.err")"

# ---- Nothing in the environment or HOME changes what runs; a kernel that refuses namespaces ------
# A bwrap, a wine or a python3 earlier on PATH, a sitecustomize on PYTHONPATH and a usercustomize
# in HOME's user site are never run: the runner calls its programs by their paths, and its Python
# runs with -E -s. As the test's own user and, where the test is root and a sandbox can be made,
# as 65534 (without a sandbox Wine would refuse 65534 a prefix that is root's).
impostors=$work/impostors marks=$work/marks
mkdir -p "$impostors" "$marks" "$work/home/.local/lib"
chmod 1777 "$marks"
for program in bwrap wine wineserver bash dirname readlink python3; do
    printf '#!/bin/sh\ntouch "%s/%s"\nexit 0\n' "$marks" "$program" >"$impostors/$program"
    chmod +x "$impostors/$program"
done
printf 'open("%s/sitecustomize", "w").close()\n' "$marks" >"$impostors/sitecustomize.py"
for version in /usr/lib/python3.*/; do
    version=$(basename "$version")
    mkdir -p "$work/home/.local/lib/$version/site-packages"
    printf 'open("%s/usercustomize", "w").close()\n' "$marks" >"$work/home/.local/lib/$version/site-packages/usercustomize.py"
done
impostor_users=("$(id -u)")
if [ "$(id -u)" = 0 ] && [ "$VRK_SANDBOX" = works ] && command -v setpriv >/dev/null; then
    impostor_users+=(65534)
    chmod -R a+rX "$work"
fi
for who in "${impostor_users[@]}"; do
    as=()
    [ "$who" = 65534 ] && as=(setpriv --reuid 65534 --regid 65534 --clear-groups --)
    status=0
    PATH="$impostors:$PATH" PYTHONPATH="$impostors" HOME="$work/home" "${as[@]}" "${vrk_inspect[@]}" --summary "${four[0]}" \
        >"$work/impostors.out" 2>&1 || status=$?
    { [ "$status" = 0 ] && [ -z "$(ls -A "$marks")" ] && grep -q '^VRKCFPlugin.dll ' "$work/impostors.out"; } \
        || fail "as uid $who, with impostors on PATH, PYTHONPATH and in HOME: exit $status, ran: $(ls -A "$marks"): $(cat "$work/impostors.out")"
done
# A user namespace of the test's own that allows no more of them, as a container may; where the
# kernel refuses namespaces already, the machine itself.
refusing() {
    if [ "$VRK_SANDBOX" = refused ]; then "$@"; return; fi
    unshare --user --map-root-user sh -c 'echo 0 >/proc/sys/user/max_user_namespaces && exec "$@"' sh "$@"
}
status=0
refusing "$kit_inspect" --summary "${four[0]}" >"$work/refused.out" 2>"$work/refused.err" || status=$?
{ [ "$status" = 1 ] && [ ! -s "$work/refused.out" ] && [ "$(wc -l <"$work/refused.err")" = 1 ] &&
    grep -q '^vrk-inspect: the kernel refused the sandbox.*: run with --no-sandbox' "$work/refused.err" &&
    { [ "$VRK_SANDBOX" = refused ] || grep -qF "sandbox its namespaces: user.max_user_namespaces is 0 in this program's user namespace" "$work/refused.err"; }; } \
    || fail "namespaces refused: exit $status: $(cat "$work/refused.err")"
status=0
refusing "$kit_inspect" --no-sandbox --summary "${four[0]}" >"$work/unsandboxed.out" 2>&1 || status=$?
{ [ "$status" = 0 ] && grep -q '^VRKCFPlugin.dll ' "$work/unsandboxed.out"; } || fail "--no-sandbox: exit $status: $(cat "$work/unsandboxed.out")"
left_behind "--no-sandbox"

# ---- Any Unix path: characters Windows forbids in the folder and the file, a kit at a newline --
# (in a sandbox, which shows Wine each file at a path of its own: without one Wine gets the path as
# it is, and a name Windows forbids cannot be opened)
if [ "$VRK_SANDBOX" = works ]; then
odd="$work/we\"ird<dir"
mkdir -p "$odd"
cp "$bin/VRKMenuPlugin.dll" "$odd/Me?nu\"x.dll"
moved_kit="$work/kit
here"
cp -a "$work/kit" "$moved_kit"
status=0
"$moved_kit/bin/vrk-inspect" "${SANDBOX_OPTIONS[@]}" --json "$odd/Me?nu\"x.dll" >"$work/odd.json" 2>"$work/odd.err" || status=$?
/usr/bin/python3 - "$work/odd.json" "$odd/Me?nu\"x.dll" <<'PY' || fail "a path Windows cannot name: exit $status: $(cat "$work/odd.err")"
import json, sys
entry = json.load(open(sys.argv[1]))["plugins"][0]
assert entry["exitCode"] == 0 and entry["file"] == sys.argv[2], entry
assert entry["report"]["plugin"] == 'Me?nu"x.dll', entry["report"]["plugin"]
PY
rm -rf "$moved_kit"
fi

# ---- Two plugins of one file name: each summary line names its path ---------------------------
mkdir "$work/other"
cp "$bin/VRKMenuPlugin.dll" "$work/other/"
"${vrk_inspect[@]}" --summary "$bin/VRKMenuPlugin.dll" "$work/other/VRKMenuPlugin.dll" >"$work/twins.txt" 2>&1 \
    || fail "two plugins of one name: $(cat "$work/twins.txt")"
diff <(cut -d' ' -f1 "$work/twins.txt") <(printf '%s\n' "$bin/VRKMenuPlugin.dll" "$work/other/VRKMenuPlugin.dll") \
    || fail "two plugins of one name are not told apart: $(cat "$work/twins.txt")"
# Their paths differ in length, and a third plugin's size in digits: the columns still line up.
"${vrk_inspect[@]}" --summary "$bin/VRKMenuPlugin.dll" "$work/other/VRKMenuPlugin.dll" "$work/tiny.dll" "${four[0]}" \
    >"$work/columns.txt" 2>/dev/null
/usr/bin/python3 - "$work/columns.txt" <<'PY' || fail "--summary columns do not line up: $(cat "$work/columns.txt")"
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
columns = {(len(m[1]), len(m[1] + m[2])) for m in (re.match(r"(\S+ +)([0-9]+ bytes +)[0-9]+ class", line) for line in lines)}
assert len(lines) == 3 and len(columns) == 1, lines   # the file too short for a DOS header has no line
PY

# ---- --diff: the kit's plugin-diff, each DLL in a sandbox --------------------------------------
"${vrk_inspect[@]}" --json "$bin/VRKMenuPlugin.dll" >"$work/menu.json" 2>/dev/null || fail "vrk-inspect --json VRKMenuPlugin.dll"
status=0
"${vrk_inspect[@]}" --diff "$work/menu.json" "$bin/VRKMenuPlugin.dll" >"$work/diff.txt" 2>&1 || status=$?
[ "$status" = 0 ] || fail "--diff of a plugin with its own report: exit $status: $(cat "$work/diff.txt")"
# From a kit whose path is not ASCII, with a space and a quote.
odd="$work/kït's dir"
cp -r "$work/kit" "$odd"
status=0
"$odd/bin/vrk-inspect" "${SANDBOX_OPTIONS[@]}" --diff "$work/menu.json" "$bin/VRKMenuPlugin.dll" >"$work/odd-diff.txt" 2>&1 || status=$?
[ "$status" = 0 ] || fail "--diff from a kit at $odd: exit $status: $(cat "$work/odd-diff.txt")"
sed 's/"Run"/"Runs"/' "$work/menu.json" >"$work/renamed.json"
status=0
"${vrk_inspect[@]}" --diff "$bin/VRKMenuPlugin.dll" "$work/renamed.json" --json >"$work/diff.json" 2>&1 || status=$?
[ "$status" = 12 ] || fail "--diff with a method renamed: exit $status, not 12 (a breaking change): $(cat "$work/diff.json")"
grep -qF '"Runs"' "$work/diff.json" || fail "--diff --json does not name the renamed method"
# A usage error goes by the command's own name.
status=0
"${vrk_inspect[@]}" --diff "$work/menu.json" >/dev/null 2>"$work/diff-usage.txt" || status=$?
{ [ "$status" = 2 ] && head -n 1 "$work/diff-usage.txt" | grep -q '^vrk-inspect --diff: ' && grep -q '^usage: vrk-inspect --diff ' "$work/diff-usage.txt"; } \
    || fail "--diff with one operand: exit $status: $(cat "$work/diff-usage.txt")"
# Each DLL inspected with its own notes (--old-notes, --new-notes): an acts: note changed is named
# and breaking; notes the DLL contradicts are a refusal in one line of the diff's own words.
menu_notes=$root/tests/interface/VRKMenuPlugin.txt
sed '/"Moveable"/s/-- acts: stored only$/-- acts: stored, and read by "Run"/' "$menu_notes" >"$work/acts.txt"
sed '/"MenuIconHandle as integer"/s/-- returns 0;/-- returns 7;/' "$menu_notes" >"$work/fixed.txt"
cmp -s "$menu_notes" "$work/acts.txt" || cmp -s "$menu_notes" "$work/fixed.txt" && fail "--diff: the notes were not edited"
status=0
"${vrk_inspect[@]}" --diff --old-notes "$menu_notes" --new-notes "$work/acts.txt" "$bin/VRKMenuPlugin.dll" "$bin/VRKMenuPlugin.dll" \
    >"$work/notes-diff.txt" 2>&1 || status=$?
{ [ "$status" = 12 ] && grep -qxF 'breaking    class "StandardAlertVRK", property "Moveable": what it does changed (acts: note): "stored only" -> "stored, and read by \"Run\""' "$work/notes-diff.txt"; } \
    || fail "--diff --old-notes --new-notes with an acts: note changed: exit $status: $(cat "$work/notes-diff.txt")"
status=0
"${vrk_inspect[@]}" --diff --new-notes "$work/fixed.txt" "$work/menu.json" "$bin/VRKMenuPlugin.dll" >"$work/refused-diff.txt" 2>&1 || status=$?
{ [ "$status" = 1 ] && [ "$(wc -l <"$work/refused-diff.txt")" = 1 ] \
      && grep -q "^vrk-inspect --diff: cannot inspect $bin/VRKMenuPlugin.dll with the notes $work/fixed.txt: .*returns 7" "$work/refused-diff.txt" \
      && ! grep -qE 'python|exited|vrk-inspect: ' "$work/refused-diff.txt"; } \
    || fail "--diff with notes the DLL contradicts: exit $status: $(cat "$work/refused-diff.txt")"
# A refusal of the inspection is said the same way: what could not be done, and the refusal's reason.
status=0
VRK_WINEPREFIX=/proc/no-such/prefix "${vrk_inspect[@]}" --diff "$bin/VRKMenuPlugin.dll" "$work/menu.json" >"$work/unprepared-diff.txt" 2>&1 || status=$?
{ [ "$status" = 1 ] && [ "$(cat "$work/unprepared-diff.txt")" = "vrk-inspect --diff: cannot inspect $bin/VRKMenuPlugin.dll: could not prepare the Wine prefix /proc/no-such/prefix" ]; } \
    || fail "--diff where the inspection is refused: exit $status: $(cat "$work/unprepared-diff.txt")"
left_behind "--diff"

# ---- The run's exit code is not the same word every time ---------------------------------------
name() { "${vrk_inspect[@]}" "$bin/sibling_finds_exit_code.dll" 2>&1 | sed -n 's/^Class //p'; }
first=$(name) second=$(name)
{ [ -n "$first" ] && [ "$first" != Code00000000VRK ] && [ "$first" != "$second" ]; } \
    || fail "the worker's exit code is the same in two runs ($first, $second): a forger finds it once for all"

# ---- Interrupted: the signal's status, nothing left -------------------------------------------
# interrupted SIGNAL STATUS WHAT COMMAND...: COMMAND, whose first plugin hangs, gets SIGNAL once
# that plugin's worker is there, and ends with STATUS, saying nothing, leaving nothing.
interrupted() {
    local signal=$1 expected=$2 what="$3 SIG$1" run status=0
    shift 3
    # A background job would start with SIGINT ignored, as if no one could press Ctrl-C on it.
    env --default-signal=INT "$@" >/dev/null 2>"$work/signal.err" &
    run=$!
    # Room for a loaded machine: the wait ends as soon as the worker is there.
    for _ in $(seq 600); do worker_below "$run" broken_hang.dll && break; sleep 0.1; done
    worker_below "$run" broken_hang.dll || fail "$what: the hanging plugin never got going"
    kill -s "$signal" "$run"
    timeout 20 tail --pid="$run" -f /dev/null || fail "$what: it did not end"
    wait "$run" || status=$?
    [ "$status" = "$expected" ] || fail "$what: exit $status, not $expected"
    [ ! -s "$work/signal.err" ] || fail "$what: standard error holds $(cat "$work/signal.err")"
    left_behind "$what"
}
for case in "INT 130" "TERM 143" "HUP 129"; do
    read -r signal expected <<<"$case"
    interrupted "$signal" "$expected" vrk-inspect "${vrk_inspect[@]}" --timeout-ms 60000 "$bin/broken_hang.dll" "${four[@]}"
    # vrk-docs waits for the runner it started: the signal reaches the runner through it, and no
    # page is written.
    interrupted "$signal" "$expected" vrk-docs "$work/kit/bin/vrk-docs" "${SANDBOX_OPTIONS[@]}" "$bin/broken_hang.dll" "$work/pages"
    [ ! -e "$work/pages" ] || fail "vrk-docs SIG$signal: it wrote $(ls -A "$work/pages")"
done

[ "$failures" -eq 0 ] || exit 1
echo "vrk-inspect: several plugins in one call, each in a sandbox of its own, nothing left behind"
