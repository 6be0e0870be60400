# Shared by script/bootstrap and script/test. Sourced, not run.
#
# Everything is built under build/: one tree per compiler (clang with lld, mingw-w64 GCC) and the
# project's own Wine prefix. Whatever a script starts (the Wine server, CTest) ends with it, on
# every way out: success, failure, Ctrl-C, SIGTERM or SIGHUP.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The kit that script/kit installs in this checkout; VRK_PLUGIN_KIT chooses another.
KIT=${VRK_PLUGIN_KIT:-$ROOT/../../dist/kit}
[ -f "$KIT/lib/cmake/VRKPluginKit/VRKPluginKitConfig.cmake" ] \
    || { echo "error: no plugin kit in $KIT: set VRK_PLUGIN_KIT to the kit's folder" >&2; exit 1; }
# shellcheck source=/dev/null # the kit's, found where the kit is
source "$KIT/share/vrk-plugin-kit/lib.sh"

BUILD_ROOT=$ROOT/build
# shellcheck disable=SC2034 # read by the scripts that source this file, as PACKAGES below
COMPILERS=(clang gcc)
# Debian packages the build, the tests and the kit's commands need (python3-markdown: vrk-docs).
# shellcheck disable=SC2034
PACKAGES=(cmake ninja-build python3 python3-markdown bubblewrap python3-seccomp wine wine32:i386 g++-mingw-w64-i686-posix googletest clang-22 lld-22)

toolchain_of() {
    case "$1" in
        clang) printf '%s\n' "$KIT/share/vrk-plugin-kit/toolchains/clang-i686.cmake" ;;
        gcc) printf '%s\n' "$KIT/share/vrk-plugin-kit/toolchains/mingw-i686.cmake" ;;
    esac
}

# Whether the kit's runner can make its sandbox here (it asks the kernel): where the kernel refuses
# namespaces (a chroot, a container, as CI machines may be), this project's own plugins are
# inspected without one (the kit's cache option VRK_INSPECT_WITHOUT_SANDBOX), said in one line.
INSPECT_WITHOUT_SANDBOX=OFF
decide_sandbox() {
    local why
    why=$("$VRK_PYTHON" -E -s "$KIT/share/vrk-plugin-kit/inspect_sandboxed.py" --probe-sandbox) && return 0
    INSPECT_WITHOUT_SANDBOX=ON
    vrk_say "$why: this project's own plugins are inspected without a sandbox"
}

# configure COMPILER: the release build of COMPILER in build/COMPILER, against the kit, configured
# again when decide_sandbox's answer is not the one it was configured with.
configure() {
    local dir="$BUILD_ROOT/$1"
    [ -f "$dir/build.ninja" ] \
        && grep -qx "VRK_INSPECT_WITHOUT_SANDBOX:BOOL=$INSPECT_WITHOUT_SANDBOX" "$dir/CMakeCache.txt" && return 0
    cmake -S "$ROOT" -B "$dir" -G Ninja --toolchain "$(toolchain_of "$1")" -DCMAKE_PREFIX_PATH="$KIT" \
        -DVRK_INSPECT_WITHOUT_SANDBOX:BOOL="$INSPECT_WITHOUT_SANDBOX" >/dev/null \
        || vrk_die "cmake could not configure the $1 build in $dir"
}

# The project's own Wine prefix; the kit's vrk-inspect uses it too.
prepare_wine() {
    vrk_prepare_wine "$BUILD_ROOT/wineprefix"
    export VRK_WINEPREFIX=$WINEPREFIX
}

on_exit() {
    local status=$? job
    trap - EXIT INT TERM HUP
    # CTest and every test it started: each job leads a process group of its own.
    for job in $(jobs -p); do kill -TERM -- "-$job" 2>/dev/null || kill -TERM "$job" 2>/dev/null || true; done
    vrk_stop_wine_server
    exit "$status"
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
