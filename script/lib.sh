# Shared by script/bootstrap and script/test. Sourced, not run.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Every build tree lives under one directory: VRK_BUILD_DIR, or build/ in the checkout. It holds
# one tree per compiler; BUILD_DIR is the release compiler's, the one the other scripts use.
BUILD_ROOT="${VRK_BUILD_DIR:-$ROOT/build}"
case "$BUILD_ROOT" in /*) ;; *) BUILD_ROOT="$PWD/$BUILD_ROOT" ;; esac
# The compilers that build and test everything, the release compiler first; the release DLLs in
# dist/ come from clang and lld (the same choice as VRK_RELEASE_COMPILER in CMakeLists.txt).
COMPILERS=(clang gcc)
RELEASE_COMPILER=clang
build_dir_of() { printf '%s/%s\n' "$BUILD_ROOT" "$1"; }
BUILD_DIR=$(build_dir_of "$RELEASE_COMPILER")

say() { printf '==> %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Debian packages the project needs, by what they provide.
PACKAGES=(cmake ninja-build python3 wine wine32:i386 g++-mingw-w64-i686-posix googletest clang-22 lld-22)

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
        cmake -S "$ROOT" -B "$dir" -G Ninja --toolchain "$toolchain" >/dev/null \
            || die "cmake could not configure the $compiler build in $dir"
    fi
}

# A Wine prefix of the build's own, 32-bit, with the null graphics driver (real windows and
# message boxes without a display) and no crash dialog (a program that crashes ends with a
# backtrace instead of waiting for someone to close a dialog).
prepare_wine() {
    export WINEPREFIX="$BUILD_DIR/wineprefix" WINEARCH=win32 WINEDEBUG=-all,err+module
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
    local marker="$WINEPREFIX/.prepared-2"
    if [ ! -f "$marker" ]; then
        say "preparing a Wine prefix in $WINEPREFIX"
        wineserver -k >/dev/null 2>&1 || true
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
# a CI log) would wait for them.
start_wine_server() {
    wineserver -k >/dev/null 2>&1 || true   # a server left over from an earlier run
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

stop_wine_server() { wineserver -k >/dev/null 2>&1 || true; }
