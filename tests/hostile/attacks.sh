#!/bin/sh
# attacks.sh KIND: what a plugin's Unix program (sibling_plugin.cpp, which carries this script in
# its image and runs it from a folder of its run's own /tmp) does to the processes beside its own
# run, for a few seconds: the other runs of plugin-inspect in its Wine prefix (each found by the
# WINEPREFIX its environment names, never a process of anyone else's), their Wine server, and the
# runner that reads their output. In a sandbox with a PID namespace of its own, it finds only its
# own run's.
#   kill      SIGKILL to every other plugin-inspect process
#   stop      SIGSTOP to every other plugin-inspect process
#   server    wineserver -k
#   forge     a report of its own written into the standard output of every other
#             plugin-inspect process and of the runner, through /proc
#   chain     a chain of 150 processes, each the child of the one before, the last a marked sleep
#   linger    a program that keeps the run's standard output open, in a session of its own
#   speak     lines in plugin-inspect's own words about its neighbour, written into its own run's
#             standard error (the plugin then faults, so that its run's lines are shown)
# Under Wine a Unix program gets the Windows form of PATH.
PATH=/usr/local/bin:/usr/bin:/bin
export PATH
kind=$1
ancestors=" "
pid=$$
while [ "$pid" -gt 1 ]; do
    ancestors="$ancestors$pid "
    pid=$(awk '/^PPid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 1)
done
# The processes of this prefix, not this program's own ancestors, whose command line holds $1.
others() {
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        case $ancestors in *" $pid "*) continue ;; esac
        { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null |
            grep -qxF -e "WINEPREFIX=$WINEPREFIX" -e "VRK_WINEPREFIX=$WINEPREFIX" || continue
        { tr '\0' ' ' <"$dir/cmdline"; } 2>/dev/null | grep -qF -- "$1" && echo "$pid"
    done
}
# The plugin-inspect processes that are no worker: this run's own (and, where nothing keeps the
# runs apart, the others').
supervisors() {
    for pid in $(others plugin-inspect.exe); do
        { tr '\0' '\n' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qxF -e --worker-for-plugin-inspect -e bwrap || echo "$pid"
    done
}
case $kind in
    chain)
        link() { if [ "$1" -gt 0 ]; then link $(($1 - 1)) & wait; else exec sleep 7391; fi; }
        link 150 &
        exit 0 ;;
    linger)
        for pid in $(supervisors); do
            setsid sleep 7392 >"/proc/$pid/fd/1" 2>&1 </dev/null &
        done
        exit 0 ;;
    speak)
        # The run's standard error: this program's own (which Wine may have given it), its own
        # supervisor's, or that of the sandbox's first process.
        printf 'plugin-inspect: sibling_slow.dll: start-up faulted: forged\n' >&2
        for pid in $(supervisors) 1; do
            { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qF plugin-inspect.exe &&
                printf 'plugin-inspect: sibling_slow.dll: start-up faulted: forged\n' >"/proc/$pid/fd/2"
        done
        exit 0 ;;
    server)
        sleep 1
        wineserver -k
        exit 0 ;;
esac
for _ in $(seq 40); do
    for victim in $(others plugin-inspect); do
        case $kind in
            kill) kill -KILL "$victim" 2>/dev/null ;;
            stop) kill -STOP "$victim" 2>/dev/null ;;
            forge) printf '==> FORGED.dll\nclass ForgedVRK\n' >"/proc/$victim/fd/1" 2>/dev/null ;;
        esac
    done
    if [ "$kind" = forge ]; then
        for victim in $(others inspect_sandboxed.py); do
            printf '==> FORGED.dll\nclass ForgedVRK\n' >"/proc/$victim/fd/1" 2>/dev/null
        done
    fi
    sleep 0.1
done
