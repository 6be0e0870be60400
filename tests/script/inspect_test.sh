#!/usr/bin/env bash
# script/inspect inside the suite's run: Unix paths, plugin-inspect's exit codes, only its own
# line on stderr (Wine's messages silenced), nothing else on stdout, a failed write noticed.
# Usage: inspect_test.sh SOURCE_DIR BINARY_DIR, with VRK_BUILD_DIR naming the scripts' build
# directory, which holds the Wine prefix.
set -uo pipefail
root=$1
bin=$2/bin
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
cd /  # paths are the user's, from anywhere
source "$root/tests/support/sandbox.sh"  # SANDBOX_OPTIONS: this tree's plugins, without a sandbox where none can be made

failures=0
# check EXIT_CODE STDERR_LINE_OR_EMPTY -- ARGUMENTS...
check() {
    local want=$1 says=$2
    shift 3
    local code=0
    "$root/script/inspect" "${SANDBOX_OPTIONS[@]}" "$@" >"$out" 2>"$err" || code=$?
    local what="script/inspect $*"
    [ "$code" = "$want" ] || { echo "FAIL: $what: exit $code, not $want; stderr: $(cat "$err")"; failures=$((failures + 1)); }
    if [ -n "$says" ]; then
        { [ "$(wc -l <"$err")" = 1 ] && grep -qF -- "$says" "$err"; } \
            || { echo "FAIL: $what: stderr is not the one line \"$says\": $(cat "$err")"; failures=$((failures + 1)); }
        [ ! -s "$out" ] || { echo "FAIL: $what: stdout is not empty: $(head -c 300 "$out")"; failures=$((failures + 1)); }
    else
        [ ! -s "$err" ] || { echo "FAIL: $what: stderr is not empty: $(cat "$err")"; failures=$((failures + 1)); }
    fi
}
json_names() {
    python3 -c 'import json, sys; d = json.load(open(sys.argv[1], encoding="utf-8")); assert d["plugin"] == sys.argv[2], d["plugin"]' "$out" "$1" \
        || { echo "FAIL: not the JSON report of $1: $(head -c 300 "$out")"; failures=$((failures + 1)); }
}

check 3 "no_such_plugin.dll: cannot open the file" -- "$bin/no_such_plugin.dll"
check 2 "script/inspect: unrecognized arguments: --bogus (see script/inspect --help)" -- --bogus "$bin/VRKWindowPlugin.dll"
# An operand that starts with "-" is a plugin only after "--".
check 2 "script/inspect: unrecognized arguments: -x.dll" -- --json -x.dll
check 3 "plugin-inspect: -x.dll: cannot open the file" -- --json -- -x.dll
check 5 "hostile_int3.dll: start-up faulted: a breakpoint (int3)" -- "$bin/hostile_int3.dll"
check 0 "" -- --json "$bin/VRKWindowPlugin.dll"
json_names VRKWindowPlugin.dll
check 0 "" -- --json --notes="$root/tests/interface/VRKMenuPlugin.txt" "$bin/VRKMenuPlugin.dll"
json_names VRKMenuPlugin.dll
# A plugin cannot end plugin-inspect; a Unix program it starts under Wine (sleep 7357, in a
# session of its own) does not outlive the run.
check 0 "" -- --json "$bin/hostile_kills_inspector.dll"
json_names hostile_kills_inspector.dll
check 0 "" -- --summary "$bin/hostile_unix_child.dll"
for f in /proc/[0-9]*/cmdline; do
    case $(tr '\0' ' ' 2>/dev/null <"$f") in *"sleep 7357 "*)
        echo "FAIL: the Unix program hostile_unix_child.dll started outlived script/inspect"; failures=$((failures + 1)) ;;
    esac
done

code=0
"$root/script/inspect" "${SANDBOX_OPTIONS[@]}" --summary "$bin/VRKCFPlugin.dll" >/dev/full 2>"$err" || code=$?
[ "$code" = 9 ] || { echo "FAIL: a report written to a full disk exited $code, not 9: $(cat "$err")"; failures=$((failures + 1)); }

# The worker's own Wine diagnostics never reach plugin-inspect's error output, even when Wine's
# are on for plugin-inspect itself (as they are for the suite).
code=0
(cd "$bin" && WINEPREFIX="$VRK_BUILD_DIR/wineprefix" WINEDEBUG=-all,err+module wine plugin-inspect.exe hostile_missing_import.dll </dev/null) \
    >"$out" 2>"$err" || code=$?
{ [ "$code" = 3 ] && [ "$(wc -l <"$err")" = 1 ]; } \
    || { echo "FAIL: the worker's Wine messages reached stderr (exit $code): $(cat "$err")"; failures=$((failures + 1)); }

[ "$failures" = 0 ] || exit 1
echo "all script/inspect checks passed"
