# Shell functions of the kit's commands and of the projects vrk-new-plugin makes. Sourced, not run.
#
#   vrk_install_packages PACKAGE...
#                              installs whichever Debian packages are missing (as root, or through
#                              sudo); does nothing when all are there
#   vrk_prepare_wine PREFIX    a 32-bit Wine prefix of one's own (set up once), with the null graphics
#                              driver (windows and message boxes without a display) and no crash
#                              dialog (a crashing program ends with a backtrace); exports WINEPREFIX.
#                              Never the user's own prefix: the commands pass one of their own.
#                              It never deletes a prefix: one it has not finished is set up again.
#   vrk_wine_environment PREFIX  only the environment of the above (WINEPREFIX and the rest)
#   vrk_make_wine_prefix       sets up the prefix WINEPREFIX names, and marks it done
#   vrk_start_wine_server      one persistent Wine server for the run, unless one is up already
#   vrk_stop_wine_server       stops the server, if this script started it, and ends its session
#   vrk_end_wine_session PREFIX  ends the server of PREFIX and every Wine process still left in it
#   vrk_wine_processes_of PREFIX the Wine processes (and servers) of PREFIX, one id a line
#
# A script that starts the server stops it on every way out: it traps EXIT (and INT, TERM, HUP) and
# calls vrk_stop_wine_server there.
# shellcheck shell=bash

# The Python the kit's tools run in: Debian's own, which has the Debian packages they use
# (python3-markdown for vrk-docs), even where another python3 comes first in PATH.
# shellcheck disable=SC2034 # read by the scripts that source this file
VRK_PYTHON=/usr/bin/python3
# Its bytecode is never written beside the tools: not into a checkout, not into an installed kit.
export PYTHONDONTWRITEBYTECODE=1

vrk_say() { printf '==> %s\n' "$*"; }
vrk_die() { printf 'error: %s\n' "$*" >&2; exit 1; }

vrk_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"
    elif command -v sudo >/dev/null 2>&1; then sudo "$@"
    else vrk_die "need root (or sudo) to run: $*"
    fi
}

# The log of a failed install goes to VRK_APT_LOG when set, else to a temporary file.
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
    log=${VRK_APT_LOG:-$(mktemp)}
    if ! vrk_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >"$log" 2>&1; then
        tail -n 5 "$log" >&2
        vrk_die "could not install ${missing[*]} (full log: $log)"
    fi
    rm -f "$log"
}

VRK_WINE_PREFIX_MARKER=.prepared-2

vrk_wine_environment() {
    export WINEPREFIX="$1" WINEARCH=win32 WINEDEBUG=-all
    # Wine turns Windows file names into Unix ones in the locale's character set: without a UTF-8
    # one (no LANG at all, or LANG=C) no path beyond ASCII could be reached.
    if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
        unset LC_ALL
        export LC_CTYPE=C.UTF-8
    fi
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
}

vrk_make_wine_prefix() {
    vrk_say "preparing a Wine prefix in $WINEPREFIX" >&2
    mkdir -p "$WINEPREFIX"
    wineboot --init </dev/null >/dev/null 2>&1 || vrk_die "wineboot could not create a Wine prefix"
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 \
        || vrk_die "could not select Wine's null graphics driver"
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 \
        || vrk_die "could not turn off Wine's crash dialog"
    wineserver -w
    touch "$WINEPREFIX/$VRK_WINE_PREFIX_MARKER"
}

vrk_prepare_wine() {
    vrk_wine_environment "$1"
    [ -f "$WINEPREFIX/$VRK_WINE_PREFIX_MARKER" ] || vrk_make_wine_prefix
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
    vrk_end_wine_session "$VRK_KIT_OWNS_WINE_SERVER"
    VRK_KIT_OWNS_WINE_SERVER=
}

# The Wine programs (and servers) of a prefix: the processes running a Wine binary whose
# environment names the prefix, which every program of its sessions inherits.
vrk_wine_processes_of() {
    local environ pid
    # shellcheck disable=SC2013 # the names are /proc/N/environ, one word each
    for environ in $(grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        case $(readlink "/proc/$pid/exe" 2>/dev/null) in */wine*) printf '%s\n' "$pid" ;; esac
    done
}

# Ends the Wine session of a prefix: the server ends every program it knows and then itself; any
# Wine process still there afterwards is ended here. A program that was starting just then (the
# console host a dying program had begun to start, say) can have sent its first request to the
# server after the server ended the others: it waits for the answer for ever once the server is
# gone, and no server can end it.
vrk_end_wine_session() {
    WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 || true
    local left
    for _ in $(seq 50); do
        left=$(vrk_wine_processes_of "$1")
        [ -n "$left" ] || return 0
        # shellcheck disable=SC2086 # one process id a word
        kill -KILL $left 2>/dev/null || true
        sleep 0.1
    done
}
