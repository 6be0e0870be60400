# Shared by the scripts in script/. Sourced, not run.
#
# Sourcing it takes the build directory's lock (one run at a time per build directory; a run
# started while another holds it says so and waits; the lock goes with the script, however it
# ends) and arranges that whatever this script sets
# up is taken down on every way out: success, failure, Ctrl-C (SIGINT), SIGTERM or SIGHUP. A
# script that needs its own clean-up registers it with `at_exit COMMAND` instead of `trap ... EXIT`,
# which would replace this one. (SIGKILL cannot be caught: the next run stops a Wine server that a
# killed run left behind.)
#
# VRK_BUILD_DIR chooses the build directory (default: build/ in the checkout; a relative path is
# taken from the current directory). Scripts started by a run (CTest's tests, say) inherit it, the
# lock and the run's Wine server.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Every build tree lives under one directory: VRK_BUILD_DIR, or build/ in the checkout (a relative
# path is taken from the current directory). It holds one tree per compiler, the Wine prefix and the
# lock; BUILD_DIR is the release compiler's tree, the one the other scripts use.
BUILD_ROOT=${VRK_BUILD_DIR:-$ROOT/build}
case $BUILD_ROOT in /*) ;; *) BUILD_ROOT="$PWD/$BUILD_ROOT" ;; esac
export VRK_BUILD_DIR="$BUILD_ROOT"
# The compilers that build and test everything, the release compiler first; the release DLLs in
# dist/ come from clang and lld (the same choice as VRK_RELEASE_COMPILER in CMakeLists.txt).
COMPILERS=(clang gcc)
RELEASE_COMPILER=clang
build_dir_of() { printf '%s/%s\n' "$BUILD_ROOT" "$1"; }
BUILD_DIR=$(build_dir_of "$RELEASE_COMPILER")

say() { printf '==> %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Debian packages the project needs, by what they provide.
PACKAGES=(cmake ninja-build python3 wine wine32:i386 g++-mingw-w64-i686-posix googletest nlohmann-json3-dev
          clang-22 lld-22 python3-markdown chromium chromium-driver python3-selenium)

# The Python every script runs: Debian's own, because the Python packages the project installs are
# Debian's (python3-markdown, python3-selenium above), and only Debian's python3 has them, even where
# another python3 comes first in PATH.
PYTHON=/usr/bin/python3

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"
    elif command -v sudo >/dev/null 2>&1; then sudo "$@"
    else die "need root (or sudo) to run: $*"
    fi
}

package_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Installs whichever of PACKAGES is missing; does nothing when all are there.
install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do package_installed "$p" || missing+=("$p"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    command -v apt-get >/dev/null 2>&1 || die "missing packages (${missing[*]}) and no apt-get: install them by hand"
    say "installing: ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386 || die "cannot enable the i386 architecture (needed by wine32)"
    fi
    as_root apt-get update -qq >/dev/null || die "apt-get update failed: check the package sources"
    if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >"$BUILD_ROOT.apt.log" 2>&1; then
        tail -n 5 "$BUILD_ROOT.apt.log" >&2
        die "could not install ${missing[*]} (full log: $BUILD_ROOT.apt.log)"
    fi
    rm -f "$BUILD_ROOT.apt.log"
}

# The toolchain file of a compiler named in COMPILERS.
toolchain_of() {
    case "$1" in
        gcc) printf '%s\n' "$ROOT/cmake/mingw-i686.cmake" ;;
        clang) printf '%s\n' "$ROOT/cmake/clang-i686.cmake" ;;
        *) die "no toolchain for the compiler '$1' (known: ${COMPILERS[*]})" ;;
    esac
}

# configure [COMPILER]: the release build of COMPILER (default: the release compiler) in its tree
# under BUILD_ROOT. Only the release compiler's build copies its DLLs into dist/.
configure() {
    local compiler=${1:-$RELEASE_COMPILER} dir toolchain
    dir=$(build_dir_of "$compiler")
    toolchain=$(toolchain_of "$compiler") || exit 1
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja --toolchain "$toolchain" -DVRK_BUILD_ROOT="$BUILD_ROOT" >/dev/null \
            || die "cmake could not configure the $compiler build in $dir"
    fi
}

# The release the build describes, from release.txt, which the top CMakeLists.txt writes into the
# release tree when it configures it (its first line "version X.Y.Z", then one plugin a line): sets
# RELEASE_VERSION and RELEASE_PLUGINS. Call it after `configure`.
read_release() {
    local release="$BUILD_DIR/release.txt"
    [ -f "$release" ] || die "no $release: the release build is not configured"
    RELEASE_VERSION=$(sed -n 's/^version //p' "$release")
    mapfile -t RELEASE_PLUGINS < <(sed '1d' "$release")
    [ -n "$RELEASE_VERSION" ] && [ ${#RELEASE_PLUGINS[@]} -gt 0 ] || die "no version or plugins in $release"
}

# A Wine prefix of the build's own, 32-bit, with the null graphics driver (real windows and
# message boxes without a display) and no crash dialog (a program that crashes ends with a
# backtrace instead of waiting for someone to close a dialog).
prepare_wine() {
    export WINEPREFIX="$BUILD_ROOT/wineprefix" WINEARCH=win32 WINEDEBUG=-all,err+module
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
    local marker="$WINEPREFIX/.prepared-2"
    if [ ! -f "$marker" ]; then
        say "preparing a Wine prefix in $WINEPREFIX"
        end_wine_session "$WINEPREFIX"
        rm -rf "$WINEPREFIX"
        wineboot --init </dev/null >/dev/null 2>&1 || die "wineboot could not create a Wine prefix"
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 \
            || die "could not select Wine's null graphics driver"
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 \
            || die "could not turn off Wine's crash dialog"
        wineserver -w
        touch "$marker"
    fi
}

# One persistent Wine server for a run, started with its output away from ours: Wine's daemons
# inherit the output of the first program that starts them, and whoever reads that output (CTest,
# a CI log) would wait for them. A script started inside a run that keeps a server for this prefix
# uses that one, and leaves it to that run; only the script that started a server stops it.
start_wine_server() {
    [ "${VRK_WINE_SERVER:-}" = "$WINEPREFIX" ] && return 0
    local owner="$BUILD_ROOT/.wine-server-owner"
    if [ -f "$owner" ] && ! kill -0 "$(cat "$owner" 2>/dev/null)" 2>/dev/null; then
        # Left by a run that could not clean up after itself (killed outright).
        end_wine_session "$WINEPREFIX"
        rm -f "$owner"
    fi
    if wineserver -p </dev/null >/dev/null 2>&1; then
        VRK_OWNS_WINE_SERVER=$WINEPREFIX
        echo $$ >"$owner"
    fi
    # Otherwise a server of someone else's (a CTest run started by hand, say) is up for this
    # prefix: use it and leave it running.
    export VRK_WINE_SERVER="$WINEPREFIX"
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

stop_wine_server() {
    [ -n "${VRK_OWNS_WINE_SERVER:-}" ] || return 0
    end_wine_session "$VRK_OWNS_WINE_SERVER"
    rm -f "$BUILD_ROOT/.wine-server-owner"
    unset VRK_OWNS_WINE_SERVER VRK_WINE_SERVER
}

# The Wine programs (and servers) of a prefix: the processes running a Wine binary whose
# environment names the prefix, which every program of its sessions inherits.
wine_processes_of() {
    local environ pid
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
end_wine_session() {
    WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 || true
    local round left
    for round in $(seq 50); do
        left=$(wine_processes_of "$1")
        [ -n "$left" ] || return 0
        # shellcheck disable=SC2086 # one process id a word
        kill -KILL $left 2>/dev/null || true
        sleep 0.1
    done
}

# ---- One run at a time, and clean-up on every way out -------------------------------------------

VRK_AT_EXIT=()
at_exit() { VRK_AT_EXIT+=("$*"); }

vrk_exit() {
    local status=$?
    trap - EXIT INT TERM HUP
    local hook
    for hook in "${VRK_AT_EXIT[@]}"; do eval "$hook" || true; done
    # Jobs of this script's own that still run end too, with their process group where they lead
    # one (the CTest run that script/test waits for, and every test it started).
    local job
    for job in $(jobs -p); do kill -TERM -- "-$job" 2>/dev/null || kill -TERM "$job" 2>/dev/null || true; done
    stop_wine_server
    [ -z "${VRK_LOCK_HOLDER:-}" ] || kill "$VRK_LOCK_HOLDER" 2>/dev/null || true
    exit "$status"
}
trap vrk_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Takes the build directory's lock, waiting (and saying so) while another run holds it. A script
# started by a run that holds it already (CTest's tests calling script/inspect) goes ahead.
#
# The lock is held by a small helper process for as long as this script lives, never by a file
# descriptor of the script's own: its programs would inherit that, and one of them outliving the
# run (Wine's programs, after a run killed outright) would hold the lock for good.
VRK_LOCK_TAKEN_HERE= VRK_LOCK_HOLDER=
hold_build_lock() {
    [ "${VRK_LOCK_HELD:-}" = "$BUILD_ROOT" ] && return 0
    command -v flock >/dev/null 2>&1 || die "flock (util-linux) is needed to take turns in $BUILD_ROOT"
    mkdir -p "$BUILD_ROOT" || die "cannot make the build directory $BUILD_ROOT"
    local lock="$BUILD_ROOT/.lock" taken=""
    flock -n "$lock" true || printf '==> another run is using %s; waiting for it to finish\n' "$BUILD_ROOT" >&2
    local holder
    # flock keeps the lock itself (-o: not its command), so ending it lets go at once.
    exec {holder}< <(exec flock -o "$lock" sh -c 'echo taken; exec >/dev/null; while kill -0 "$1" 2>/dev/null; do sleep 0.2; done' \
                         sh "$$" </dev/null 2>/dev/null)
    VRK_LOCK_HOLDER=$!
    read -r -u "$holder" taken || true
    exec {holder}<&-
    [ "$taken" = taken ] || die "could not take the lock $lock"
    export VRK_LOCK_HELD="$BUILD_ROOT"
    VRK_LOCK_TAKEN_HERE=1
}

hold_build_lock
