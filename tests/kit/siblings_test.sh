#!/usr/bin/env bash
# The kit's vrk-inspect, installed from this build, with plugins that turn on their neighbours
# (fixtures/sibling_plugin.cpp, fixtures/attacks.sh), each beside sibling_slow.dll, a fine plugin whose run lasts a
# few seconds, in a Wine prefix of this test's own (a copy of the scripts' prefix):
#   - whatever the hostile plugin does (SIGKILL or SIGSTOP to the other plugin-inspect processes,
#     wineserver -k, TerminateProcess on the other plugin-inspect.exe, a report written into the
#     others' output through /proc), the fine plugin's report is the one it registered, and the
#     call's standard output holds nothing but the document;
#   - a plugin that rewrites its supervisor's security descriptor and ends it gets a failure line;
#   - a chain of 150 Unix processes, or a program that keeps the run's output open, ends with it;
#   - lines a plugin writes in plugin-inspect's words are shown under its own path, never another's;
#   - a run that stops itself (its supervisor and its worker, with SIGSTOP, before any clock of
#     plugin-inspect's can run) ends by the runner's own clock, its time-out and a margin of 20 s,
#     in the sandbox and without it, and the fine plugin beside it is untouched;
#   - without the sandbox (--no-sandbox), the same attacks do reach the fine plugin's run, as the
#     sandbox is what stops them;
#   - two calls at once on one prefix both succeed.
# Each call gives its runs a time-out with room for a loaded machine, and the bounds on how long a
# call takes are controls, loose, but for the one whose subject is how long the output stays open.
# Its subject is the sandbox: where the kernel refuses namespaces it is skipped (exit 77).
# Usage: siblings_test.sh SOURCE_DIR BINARY_DIR, with VRK_BUILD_DIR naming the scripts' build directory.
set -uo pipefail
root=$1 build=$2
source "$root/tests/kit/own_prefix.sh"  # kit_in_own_prefix, leftovers
kit_in_own_prefix hostile-siblings
bin=$build/bin
vrk_inspect=$work/kit/bin/vrk-inspect
fine=$bin/sibling_slow.dll
# Each run's time-out (plugin-inspect's --timeout-ms), and the runner's clock that follows from it.
timeout_ms=30000
clock=$((timeout_ms / 1000 + 20))

# judge NAME OPTION...: what vrk-inspect --json made of the fine plugin and the hostile one, in
# $work/NAME.verdict: "fine" when the fine plugin's report is the one it registered and the output
# is one document of the two; else what is wrong. The hostile one's exit code and error line follow.
judge() {
    local name=$1 status=0 started=$SECONDS
    shift
    # As a caller's $(...) reads it: until the output closes.
    out=$(timeout 300 "$vrk_inspect" --json --timeout-ms "$timeout_ms" "$@" 2>"$work/$name.err") || status=$?
    printf '%s' "$out" >"$work/$name.json"
    /usr/bin/python3 - "$work/$name.json" "$status" "$((SECONDS - started))" >"$work/$name.verdict" 2>&1 <<'PY'
import json, sys
try:
    doc = json.load(open(sys.argv[1], encoding="utf-8"))
except ValueError as e:
    sys.exit(print(f"not one JSON document ({e})"))
fine, hostile = doc["plugins"]
ok = fine["exitCode"] == 0 and [c["name"] for c in (fine["report"] or {}).get("classes", [])] == ["NeighbourVRK"]
print("fine" if ok and "FORGED" not in open(sys.argv[1]).read() else f"the fine plugin's entry: {fine}")
print(f"status={sys.argv[2]} hostile={hostile['exitCode']} seconds={sys.argv[3]} error={hostile['error']}")
PY
}

# Each case: the hostile plugin, and what the sandbox shows of it; all at once.
cases=(sibling_kill sibling_stop sibling_server sibling_forge sibling_terminates_siblings
       sibling_rewrites_supervisor sibling_chain sibling_linger sibling_speak sibling_stops_its_run)
for name in "${cases[@]}"; do judge "$name" "$fine" "$bin/$name.dll" & done
# Two calls at once, on one prefix.
for call in 1 2; do judge "twice-$call" "$fine" "$bin/VRKCFPlugin.dll" & done
# A run that stops itself, without the sandbox: it stops only its own run's processes, so it goes
# beside the others.
judge bare-stop --no-sandbox "$fine" "$bin/sibling_stops_its_run.dll" &
wait
# The attacks without the sandbox, which must reach the fine plugin's run: after the others, and
# one at a time, as each would reach every other call too.
for name in sibling_kill sibling_forge; do judge "bare-$name" --no-sandbox "$fine" "$bin/$name.dll"; done
# Without a sandbox the chain's last process lies 150 generations below the runner, which finds and
# ends it by walking its whole tree of descendants (checked with the marked sleeps below).
judge bare-sibling_chain --no-sandbox "$fine" "$bin/sibling_chain.dll"

failures=0
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }
seconds_of() { sed -n 's/.* seconds=\([0-9]*\) .*/\1/p' "$work/$1.verdict"; }
for name in "${cases[@]}" twice-1 twice-2 bare-stop; do
    [ "$(head -n 1 "$work/$name.verdict")" = fine ] || fail "$name: $(cat "$work/$name.verdict") $(cat "$work/$name.err")"
    # A control: the runner's clock ends every run, so no call outlives it by much.
    seconds=$(seconds_of "$name")
    [ "${seconds:-999}" -le $((2 * clock)) ] || fail "$name: the call's output stayed open for $seconds s (its runs' clock: $clock s)"
done
# The subject: a program that keeps the run's output open does not keep the call going until the
# clock ends it.
seconds=$(seconds_of sibling_linger)
if ! grep -q '^status=0 hostile=0 ' "$work/sibling_linger.verdict" || [ "${seconds:-999}" -ge "$clock" ]; then
    fail "the output kept open by a lingering program held the call until its clock: $(cat "$work/sibling_linger.verdict")"
fi
for name in sibling_kill sibling_forge; do
    [ "$(head -n 1 "$work/bare-$name.verdict")" != fine ] || fail "$name without the sandbox did not reach its neighbour: the case shows nothing"
done
# Stopped (SIGSTOP), a run ends by the runner's own clock: the time-out and a margin of 20 s.
for name in sibling_stops_its_run bare-stop; do
    grep -qF "plugin-inspect: $bin/sibling_stops_its_run.dll: did not end within $clock s (its time-out and a margin); it was ended" \
        "$work/$name.err" || fail "$name: a stopped run did not end by the runner's clock: $(cat "$work/$name.verdict" "$work/$name.err")"
done
# The supervisor rewritten and ended: a failure, with its line, never exit 0 with nothing.
grep -q '^status=5 hostile=5 .* error=plugin-inspect: .*sibling_rewrites_supervisor.dll: ' "$work/sibling_rewrites_supervisor.verdict" \
    || fail "a supervisor rewritten and ended: $(tail -n 1 "$work/sibling_rewrites_supervisor.verdict")"
grep -qF 'sibling_rewrites_supervisor.dll: ' "$work/sibling_rewrites_supervisor.err" \
    || fail "a supervisor rewritten and ended: no line on standard error: $(cat "$work/sibling_rewrites_supervisor.err")"
# Every line on standard error is under the path of the plugin that failed.
while IFS= read -r line; do
    case $line in "plugin-inspect: $bin/sibling_speak.dll: "*) ;; *) fail "a line not under the plugin that wrote it: $line" ;; esac
done <"$work/sibling_speak.err"
[ -s "$work/sibling_speak.err" ] || fail "the plugin that ended its own plugin-inspect has no failure line"
for mark in 7391 7392; do
    for f in /proc/[0-9]*/cmdline; do
        [ "$(tr '\0' ' ' 2>/dev/null <"$f")" != "sleep $mark " ] || fail "sleep $mark outlived its call"
    done
done
[ -z "$(leftovers)" ] || fail "Wine processes left:$(leftovers)"

[ "$failures" -eq 0 ] || exit 1
echo "hostile siblings: each fine plugin's report as registered, nothing left behind"
