#!/usr/bin/env bash
# The kit's bounded run (kit/lib.sh), with Unix programs standing in for plugin-inspect: it ends
# what runs too long, and everything a run started, even a program that left its session; a run
# ending with 0 and no report is a failure; a report reaches standard output whole.
# Usage: bounded_run_test.sh SOURCE_DIR
set -uo pipefail
source "$1/kit/lib.sh"
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Whether a `sleep MARK` still runs (MARK: a number no other program sleeps).
running() {
    local f
    for f in /proc/[0-9]*/cmdline; do
        [ "$(tr '\0' ' ' 2>/dev/null <"$f")" = "sleep $1 " ] && return 0
    done
    return 1
}

# check WHAT EXIT_CODE STDERR_PART_OR_EMPTY STDOUT MAX_SECONDS -- COMMAND...
check() {
    local what=$1 want=$2 says=$3 stdout=$4 limit=$5 code=0 started
    shift 6
    started=$SECONDS
    vrk_inspect_once "$limit" x.dll "$@" >"$out" 2>"$err" || code=$?
    [ "$code" = "$want" ] || fail "$what: exit $code, not $want; stderr: $(cat "$err")"
    [ $((SECONDS - started)) -le $((limit + 2)) ] || fail "$what: took $((SECONDS - started)) s"
    [ "$(cat "$out")" = "$stdout" ] || fail "$what: stdout is \"$(head -c 200 "$out")\", not \"$stdout\""
    if [ -n "$says" ]; then
        { [ "$(wc -l <"$err")" = 1 ] && grep -qF -- "$says" "$err"; } || fail "$what: stderr is not the one line \"$says\": $(cat "$err")"
    else
        [ ! -s "$err" ] || fail "$what: stderr is not empty: $(cat "$err")"
    fi
}

check "a report" 0 "" "a report" 5 -- echo "a report"
check "a failure with its code" 7 "" "" 5 -- sh -c 'exit 7'
check "exit 0, no report" 5 "plugin-inspect: x.dll: ended with exit code 0 but printed no report" "" 5 -- true
check "out of time" 6 "plugin-inspect: x.dll: did not end within 1 s (its time-out and a margin); it was ended" "" 1 \
    -- sh -c 'echo partial; sleep 7361'
running 7361 && fail "the program that ran out of time is still running"

# Programs that leave the run's process group and session, and whose parent has gone.
check "programs left behind" 0 "" "done" 5 -- sh -c 'setsid sleep 7362 & (setsid sh -c "sleep 7363" &) ; echo done'
for mark in 7362 7363; do running "$mark" && fail "sleep $mark outlived its run"; done

# Ended from outside (SIGTERM to the shell), the run ends what it started.
(vrk_run_bounded 30 sh -c 'setsid sleep 7364 & sleep 7365') &
shell=$!
sleep 1
kill -TERM "$shell"
wait "$shell" 2>/dev/null
sleep 0.5
for mark in 7364 7365; do running "$mark" && fail "sleep $mark outlived a run ended by SIGTERM"; done

[ "$failures" = 0 ] || exit 1
echo "all bounded run checks passed"
