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

# The functions the kit's commands share (packages, the Wine prefix), under this tree's names.
source "$ROOT/kit/lib.sh"
say() { vrk_say "$@"; }
die() { vrk_die "$@"; }

# Debian packages the project needs, by what they provide.
PACKAGES=(cmake ninja-build python3 bubblewrap python3-seccomp wine wine32:i386 g++-mingw-w64-i686-posix googletest nlohmann-json3-dev
          clang-22 lld-22 python3-markdown chromium chromium-driver python3-selenium
          shellcheck flake8 isort clang-format-22)

# The Python every script runs: Debian's own, because the Python packages the project installs are
# Debian's (python3-markdown, python3-selenium above); the kit's commands use the same one.
# shellcheck disable=SC2034 # read by the scripts that source this file
PYTHON=$VRK_PYTHON

# Installs whichever of PACKAGES is missing; does nothing when all are there.
install_packages() { VRK_APT_LOG="$BUILD_ROOT.apt.log" vrk_install_packages "${PACKAGES[@]}"; }

# Whether the kit's runner can make its sandbox here, decided once per run (the runner asks the
# kernel) after the packages are in, and exported for the scripts and tests the run starts:
# VRK_SANDBOX is "works" or "refused", VRK_SANDBOX_REASON the runner's line. Where the kernel
# refuses namespaces (a chroot, a container: CI), this tree's own freshly built plugins are
# inspected without a sandbox, said in one line; OWN_PLUGINS_INSPECT holds the runner's option for
# that. A plugin a user names to script/inspect is never inspected so, and the kit's commands read
# neither variable: only this tree's scripts and tests do, and a run decides afresh unless a run
# that holds the lock (the suite's) decided for it.
# shellcheck disable=SC2034 # read by the scripts that source this file
OWN_PLUGINS_INSPECT=()
decide_sandbox() {
    if [ -n "$VRK_LOCK_TAKEN_HERE" ] || ! [[ ${VRK_SANDBOX:-} =~ ^(works|refused)$ ]]; then
        VRK_SANDBOX=works VRK_SANDBOX_REASON=''
        if ! VRK_SANDBOX_REASON=$("$PYTHON" -E -s "$ROOT/kit/inspect_sandboxed.py" --probe-sandbox); then
            VRK_SANDBOX=refused
            say "$VRK_SANDBOX_REASON: this tree's own plugins are inspected without a sandbox" >&2
        fi
        export VRK_SANDBOX VRK_SANDBOX_REASON
    fi
    OWN_PLUGINS_INSPECT=()
    # shellcheck disable=SC2034 # read by the scripts that source this file
    [ "$VRK_SANDBOX" = works ] || OWN_PLUGINS_INSPECT=(--no-sandbox)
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
# shellcheck disable=SC2120 # the compiler is optional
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
    { [ -n "$RELEASE_VERSION" ] && [ ${#RELEASE_PLUGINS[@]} -gt 0 ]; } || die "no version or plugins in $release"
}

# fixed_time_zip STAGE NAME ZIP MODES: writes ZIP from the folder STAGE/NAME, which is its one top
# folder: every file, in the order of their paths, each dated 2000-01-01 00:00 and deflated, so
# that the same files give the same bytes. MODES is "kept" (a file executable here is 0755 in the
# zip, so the commands stay executable; any other is 0644) or "plain" (every file 0644).
fixed_time_zip() {
    "$PYTHON" - "$@" <<'PY'
import os, sys, zipfile
stage, name, out, modes = sys.argv[1:5]
if modes not in ("kept", "plain"):
    sys.exit(f"fixed_time_zip: MODES is kept or plain, not {modes!r}")
files = []
for root, _, names in os.walk(os.path.join(stage, name)):
    files += [os.path.relpath(os.path.join(root, n), stage) for n in names]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for rel in sorted(files):
        path = os.path.join(stage, rel)
        info = zipfile.ZipInfo(rel.replace(os.sep, "/"), date_time=(2000, 1, 1, 0, 0, 0))
        info.external_attr = (0o755 if modes == "kept" and os.access(path, os.X_OK) else 0o644) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(path, "rb") as f:
            z.writestr(info, f.read())
PY
}

# A Wine prefix of the build's own (the kit's vrk_prepare_wine says what it holds), with Wine's
# module errors shown. A prefix this tree never finished setting up is made anew, from nothing.
prepare_wine() {
    vrk_wine_environment "$BUILD_ROOT/wineprefix"
    export WINEDEBUG=-all,err+module
    if [ ! -f "$WINEPREFIX/$VRK_WINE_PREFIX_MARKER" ]; then
        vrk_end_wine_session "$WINEPREFIX"
        rm -rf "$WINEPREFIX"
        vrk_make_wine_prefix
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
        vrk_end_wine_session "$WINEPREFIX"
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
    vrk_end_wine_session "$VRK_OWNS_WINE_SERVER"
    rm -f "$BUILD_ROOT/.wine-server-owner"
    unset VRK_OWNS_WINE_SERVER VRK_WINE_SERVER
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
VRK_LOCK_TAKEN_HERE='' VRK_LOCK_HOLDER=''

hold_build_lock() {
    [ "${VRK_LOCK_HELD:-}" = "$BUILD_ROOT" ] && return 0
    command -v flock >/dev/null 2>&1 || die "flock (util-linux) is needed to take turns in $BUILD_ROOT"
    mkdir -p "$BUILD_ROOT" || die "cannot make the build directory $BUILD_ROOT"
    local lock="$BUILD_ROOT/.lock" taken=""
    flock -n "$lock" true || printf '==> another run is using %s; waiting for it to finish\n' "$BUILD_ROOT" >&2
    local holder
    # flock keeps the lock itself (-o: not its command), so ending it lets go at once.
    # shellcheck disable=SC2016 # $1 is the inner shell's
    exec {holder}< <(exec flock -o "$lock" sh -c 'echo taken; exec >/dev/null; while kill -0 "$1" 2>/dev/null; do sleep 0.2; done' \
                         sh "$$" </dev/null 2>/dev/null)
    VRK_LOCK_HOLDER=$!
    read -r -u "$holder" taken || true
    exec {holder}<&-
    [ "$taken" = taken ] || die "could not take the lock $lock"
    export VRK_LOCK_HELD="$BUILD_ROOT"
    # shellcheck disable=SC2034 # read by the scripts that source this file
    VRK_LOCK_TAKEN_HERE=1
}

hold_build_lock
