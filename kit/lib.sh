# Shell functions of the kit's commands and of the projects vrk-new-plugin makes. Sourced, not run.
#
#   vrk_install_packages PACKAGE...
#                              installs whichever Debian packages are missing (as root, or through
#                              sudo); does nothing when all are there
#   vrk_prepare_wine PREFIX    a 32-bit Wine prefix of one's own (set up once), with the null graphics
#                              driver (windows and message boxes without a display) and no crash
#                              dialog (a crashing program ends with a backtrace); exports WINEPREFIX.
#                              Never the user's own prefix: the commands pass one of their own.
#   vrk_start_wine_server      one persistent Wine server for the run, unless one is up already
#   vrk_stop_wine_server       stops the server, if this script started it
#   vrk_run_bounded SECONDS COMMAND...
#                              runs COMMAND in a session of its own and, when it ends or after
#                              SECONDS, ends every process it started, Unix programs included;
#                              returns its exit status, or 124 when the time ran out
#   vrk_inspect_once SECONDS PLUGIN COMMAND...
#                              one plugin-inspect run (COMMAND) under vrk_run_bounded: its report
#                              on standard output only once it ended; out of time (exit 6), or exit
#                              0 without a report (exit 5), is one line on standard error
#
# A script that starts the server stops it on every way out: it traps EXIT (and INT, TERM, HUP) and
# calls vrk_stop_wine_server there.
# shellcheck shell=bash

vrk_say() { printf '==> %s\n' "$*"; }
vrk_die() { printf 'error: %s\n' "$*" >&2; exit 1; }

vrk_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"
    elif command -v sudo >/dev/null 2>&1; then sudo "$@"
    else vrk_die "need root (or sudo) to run: $*"
    fi
}

vrk_install_packages() {
    local missing=() p log
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    command -v apt-get >/dev/null 2>&1 || vrk_die "missing packages (${missing[*]}) and no apt-get: install them by hand"
    vrk_say "installing: ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        vrk_as_root dpkg --add-architecture i386 || vrk_die "cannot enable the i386 architecture (needed by wine32)"
    fi
    vrk_as_root apt-get update -qq >/dev/null || vrk_die "apt-get update failed: check the package sources"
    log=$(mktemp)
    if ! vrk_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >"$log" 2>&1; then
        tail -n 5 "$log" >&2
        vrk_die "could not install ${missing[*]} (full log: $log)"
    fi
    rm -f "$log"
}

vrk_prepare_wine() {
    export WINEPREFIX="$1" WINEARCH=win32 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
    local marker="$WINEPREFIX/.prepared-2"
    [ -f "$marker" ] && return 0
    vrk_say "preparing a Wine prefix in $WINEPREFIX" >&2
    mkdir -p "$WINEPREFIX"
    wineboot --init </dev/null >/dev/null 2>&1 || vrk_die "wineboot could not create a Wine prefix"
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 \
        || vrk_die "could not select Wine's null graphics driver"
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 \
        || vrk_die "could not turn off Wine's crash dialog"
    wineserver -w
    touch "$marker"
}

# The server is started with its output away from ours: Wine's daemons inherit the output of the
# first program that starts them, and whoever reads that output (CTest, a CI log) would wait for
# them.
VRK_KIT_OWNS_WINE_SERVER=
vrk_start_wine_server() {
    if wineserver -p </dev/null >/dev/null 2>&1; then VRK_KIT_OWNS_WINE_SERVER=$WINEPREFIX; fi
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

vrk_stop_wine_server() {
    [ -n "$VRK_KIT_OWNS_WINE_SERVER" ] || return 0
    WINEPREFIX=$VRK_KIT_OWNS_WINE_SERVER wineserver -k >/dev/null 2>&1 || true
    VRK_KIT_OWNS_WINE_SERVER=
}

# Every process COMMAND starts is a descendant of the helper below, which makes itself their
# reaper (PR_SET_CHILD_SUBREAPER): a process that leaves its parent, its process group or its
# session (as Wine's Unix programs do) is handed to the helper, not to init, and the helper ends
# them all. Out of its reach: a process another program starts for it (a service, or a Wine
# program of a session started before), and the helper itself killed outright (SIGKILL). The helper
# ends when the shell does (PR_SET_PDEATHSIG), or on SIGINT, SIGTERM, SIGHUP, ending them first.
vrk_run_bounded() {
    local seconds=$1 status=0
    shift
    python3 -c '
import ctypes, os, signal, sys, time
libc = ctypes.CDLL(None)
libc.prctl(36, 1, 0, 0, 0)                # PR_SET_CHILD_SUBREAPER
libc.prctl(1, signal.SIGTERM, 0, 0, 0)    # PR_SET_PDEATHSIG
me = os.getpid()

def descendants():
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rpartition(")")[2].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
    found, todo = [], list(children.get(me, []))
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found

def end_all(status):
    for _ in range(100):
        left = descendants()
        if not left:
            break
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        try:
            while os.waitpid(-1, os.WNOHANG)[0]:
                pass
        except ChildProcessError:
            pass
        time.sleep(0.02)
    sys.exit(status)

for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
    signal.signal(sig, lambda s, f, status=status: end_all(status))
deadline = time.monotonic() + float(sys.argv[1])
child = os.fork()
if child == 0:
    os.setsid()
    try:
        os.execvp(sys.argv[2], sys.argv[2:])
    finally:
        os._exit(127)
while True:
    pid, how = os.waitpid(-1, os.WNOHANG)
    if pid == child:
        end_all(os.waitstatus_to_exitcode(how) if os.WIFEXITED(how) else 128 + os.WTERMSIG(how))
    if not pid:
        if time.monotonic() >= deadline:
            end_all(124)
        time.sleep(0.02)
' "$seconds" "$@" &
    # Waited for as a job, so that the shell runs its traps at once when a signal comes.
    wait "$!" || status=$?
    return "$status"
}

vrk_inspect_once() {
    local seconds=$1 plugin=$2 status=0 report
    shift 2
    report=$(mktemp) || vrk_die "cannot make a temporary file"
    vrk_run_bounded "$seconds" "$@" >"$report" || status=$?
    if [ "$status" = 124 ]; then
        printf 'plugin-inspect: %s: did not end within %s s (its time-out and a margin); it was ended, with every process it started\n' \
            "$plugin" "$seconds" >&2
        status=6
        : >"$report"
    elif [ "$status" = 0 ] && [ ! -s "$report" ]; then
        printf 'plugin-inspect: %s: ended with exit code 0 but printed no report (ended from outside?)\n' "$plugin" >&2
        status=5
    fi
    if ! cat "$report" 2>/dev/null; then
        printf 'plugin-inspect: %s: could not write the report to standard output\n' "$plugin" >&2
        status=9
    fi
    rm -f "$report"
    return "$status"
}
