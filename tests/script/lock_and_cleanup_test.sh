#!/usr/bin/env bash
# The scripts' shared functions (script/lib.sh) in a build directory of this test's own:
#   - two runs started together take turns (the second says it waits) and both succeed, with a
#     script nested inside each (script/inspect) going ahead under its run's lock and server;
#   - a run interrupted (SIGINT, SIGTERM) leaves no Wine process behind, not even one that its
#     server never knew (a program caught in its start-up when the server ended);
#   - a run killed outright (SIGKILL) leaves its Wine server, and the next run ends it.
# Usage: lock_and_cleanup_test.sh SOURCE_DIR BINARY_DIR BUILD_ROOT RELEASE_COMPILER
#   BUILD_ROOT is the scripts' build directory (it holds the Wine prefix); RELEASE_COMPILER names
#   the tree in it whose programs the scripts use.
set -euo pipefail
root=$1
bin=$2/bin
build=$3
release_tree=$4

[ -f "$build/wineprefix/.prepared-2" ] || { echo "FAIL: no Wine prefix in $build: run the suite through script/test"; exit 1; }

# A build directory for these runs: the suite's plugins and programs, and a copy of its Wine
# prefix (hard links, but registry files copied, since Wine rewrites those).
work=$(mktemp -d "$build/scripts-test.XXXXXX")
prefix="$work/wineprefix"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
# A test ended by a signal (its CTest run interrupted) cleans up as well.
trap 'exit 130' INT
trap 'exit 143' TERM
ln -s "$bin" "$work/bin"
mkdir "$work/$release_tree"
ln -s "$bin" "$work/$release_tree/bin"
cp -al "$build/wineprefix" "$prefix"
find "$prefix" -maxdepth 1 -name '*.reg' | while read -r reg; do cp --remove-destination "$(readlink -f "$reg")" "$reg.copy" && mv "$reg.copy" "$reg"; done

failures=0
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }

# These runs are runs of their own, not part of the suite's run.
unset VRK_LOCK_HELD VRK_WINE_SERVER VRK_OWNS_WINE_SERVER WINEPREFIX
export VRK_BUILD_DIR="$work"

source "$root/tests/support/prefix_processes.sh"  # leftovers, worker_running
source "$root/tests/support/sandbox.sh"  # SANDBOX_OPTIONS

# One run: the lock and Wine server as every script takes them, then work that needs both.
cat >"$work/run.sh" <<'RUN'
source "$1/script/lib.sh"
prepare_wine
start_wine_server
echo "start $(date +%s%N)" >>"$VRK_BUILD_DIR/$2.log"
(cd "$VRK_BUILD_DIR/bin" && wine plugin-inspect.exe --summary VRKWindowPlugin.dll </dev/null) >>"$VRK_BUILD_DIR/$2.log"
"$1/script/inspect" --summary ${3:+"$3"} "$VRK_BUILD_DIR/bin/VRKMenuPlugin.dll" >>"$VRK_BUILD_DIR/$2.log"
sleep 1
echo "end $(date +%s%N)" >>"$VRK_BUILD_DIR/$2.log"
RUN

# ---- Two runs at once take turns ------------------------------------------------------------
step() { printf '%s %s\n' "$(date +%T.%N | cut -c1-12)" "$*"; }
# Each run is bounded, so that a run that hangs is reported rather than waited for.
run_bounded() { timeout -s KILL 40 bash "$work/run.sh" "$root" "$1" "${SANDBOX_OPTIONS[@]}"; }

step "two runs at once"
run_bounded first 2>"$work/first.err" &
first=$!
pids+=("$first")
sleep 0.3
run_bounded second 2>"$work/second.err" &
second=$!
pids+=("$second")
wait "$first" || fail "the first run failed: $(cat "$work/first.err")"
wait "$second" || fail "the second run failed: $(cat "$work/second.err")"
grep -q 'waiting for it to finish' "$work/second.err" || fail "the second run did not say that it waits: $(cat "$work/second.err")"
for run in first second; do
    { [ "$(grep -c ' 5 global methods' "$work/$run.log")" = 1 ] && [ "$(grep -c '^VRKMenuPlugin.dll ' "$work/$run.log")" = 1 ]; } \
        || fail "the $run run did not inspect both plugins: $(cat "$work/$run.log")"
done
first_end=$(sed -n 's/^end //p' "$work/first.log")
second_start=$(sed -n 's/^start //p' "$work/second.log")
{ [ -n "$first_end" ] && [ -n "$second_start" ] && [ "$second_start" -gt "$first_end" ]; } \
    || fail "the runs overlapped (first ended $first_end, second started $second_start)"
[ -z "$(leftovers)" ] || fail "Wine processes left after two runs:$(leftovers)"

# ---- A program that outlives its run does not hold the lock ------------------------------------
step "a program outliving its run"
bash -c 'source "$1/script/lib.sh"; sleep 30 & echo $! >"$VRK_BUILD_DIR/outliver"' sh "$root"
pids+=("$(cat "$work/outliver")")
started=$(date +%s)
# shellcheck disable=SC2016 # $1 is the inner shell's
timeout -s KILL 20 bash -c 'source "$1/script/lib.sh"' sh "$root" 2>"$work/next.err" || fail "the next run failed"
{ [ $(($(date +%s) - started)) -lt 5 ] && ! grep -q waiting "$work/next.err"; } \
    || fail "a program left by an ended run held up the next run: $(cat "$work/next.err")"
kill "$(cat "$work/outliver")" 2>/dev/null || true

# ---- An interrupted run leaves nothing behind ------------------------------------------------
# A Wine program of the prefix that no server knows and that never ends by itself: its start-up
# waits for the server's first answer on a connection that stays open and silent. So waits a
# program that sent its first request just as the server was ending every program it knew. The
# other end is held by this helper, which is no Wine program and outlives the run; it writes its own
# process id and the program's.
cat >"$work/unanswered.py" <<'PY'
import os, socket, subprocess, sys, time
prefix, ids = sys.argv[1], sys.argv[2]
ours, its = socket.socketpair()
env = dict(os.environ, WINEPREFIX=prefix, WINESERVERSOCKET=str(its.fileno()))
program = subprocess.Popen(["wine", "cmd.exe", "/c", "exit"], env=env, pass_fds=[its.fileno()],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
with open(ids + ".new", "w") as f:
    f.write(f"{os.getpid()} {program.pid}\n")
os.rename(ids + ".new", ids)
time.sleep(60)
PY
cat >"$work/hang.sh" <<'RUN'
source "$1/script/lib.sh"
prepare_wine
start_wine_server
(cd "$VRK_BUILD_DIR/bin" && exec wine plugin-inspect.exe --timeout-ms 60000 broken_hang.dll </dev/null >/dev/null 2>&1) &
(env -u WINEPREFIX python3 "$VRK_BUILD_DIR/unanswered.py" "$WINEPREFIX" "$VRK_BUILD_DIR/unanswered" </dev/null >/dev/null 2>&1 &)
touch "$VRK_BUILD_DIR/hanging"
wait
RUN
# Waits until the hanging run has its plugin running in a worker, and the unanswered program.
await_hang() {
    for _ in $(seq 100); do
        [ -f "$work/hanging" ] && worker_running && [ -f "$work/unanswered" ] && return 0
        sleep 0.1
    done
    return 1
}
for signal in INT TERM KILL; do
    step "a run interrupted by SIG$signal"
    rm -f "$work/hanging" "$work/unanswered"
    # A background job would start with SIGINT ignored, as if no one could press Ctrl-C on it.
    env --default-signal=INT bash "$work/hang.sh" "$root" 2>/dev/null &
    run=$!
    pids+=("$run")
    await_hang || fail "the run to interrupt (SIG$signal) never got its worker going"
    read -r helper unanswered <"$work/unanswered" || true
    pids+=("$helper")
    [[ "$(leftovers)" == *" $unanswered:"* ]] || fail "the unanswered program is not among the prefix's processes"
    kill -s "$signal" "$run"
    for _ in $(seq 200); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$run" 2>/dev/null; then
        fail "the run did not end within 20 s of SIG$signal"
        kill -9 "$run"
    fi
    wait "$run" 2>/dev/null || true
    if [ "$signal" = KILL ]; then
        # Nothing can clean up after SIGKILL: its Wine server and programs live on. The lock goes
        # with the run, so the next run goes ahead, and ends them since their run is gone.
        [ -n "$(leftovers)" ] || fail "after SIGKILL the Wine server was expected to be left behind"
        started=$(date +%s)
        step "a run after SIGKILL"
        run_bounded after-kill 2>"$work/after-kill.err" || fail "the run after SIGKILL failed: $(cat "$work/after-kill.err")"
        [ $(($(date +%s) - started)) -lt 30 ] || fail "the run after SIGKILL waited for the killed run's programs to end by themselves"
    fi
    for _ in $(seq 50); do [ -z "$(leftovers)" ] && break; sleep 0.1; done
    [ -z "$(leftovers)" ] || fail "Wine processes left after SIG$signal:$(leftovers)"
    kill "$helper" 2>/dev/null || true
done

[ "$failures" = 0 ] || exit 1
echo "all script lock and clean-up checks passed"
