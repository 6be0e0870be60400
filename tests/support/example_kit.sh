# What the tests of an example out of the tree share: the kit installed from this build in a
# temporary directory, the sandbox decision and the compiler's toolchain file. Sourced after
# `root`, `build` and `compiler` are set; sets work (removed on exit), kit, toolchain,
# without_sandbox, SANDBOX_OPTIONS and fail.
# shellcheck shell=bash
# The scripts' Wine prefix (script/test exports it; a CTest run by hand may not have).
export WINEPREFIX=${WINEPREFIX:-$VRK_BUILD_DIR/wineprefix}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Where the kernel refuses namespaces, this tree's example is inspected without a sandbox, its CTest
# inspection too (the kit's VRK_INSPECT_WITHOUT_SANDBOX, as the example's script/test sets it).
# shellcheck disable=SC2154 # root, build and compiler are the sourcing test's
source "$root/tests/support/sandbox.sh"  # SANDBOX_OPTIONS
without_sandbox=OFF
# shellcheck disable=SC2034 # read by the sourcing test
[ "$VRK_SANDBOX" = works ] || without_sandbox=ON
# shellcheck disable=SC2154,SC2034 # compiler is the sourcing test's; toolchain is read by it
case $compiler in clang) toolchain=clang-i686.cmake ;; gcc) toolchain=mingw-i686.cmake ;; *) fail "no compiler $compiler" ;; esac

# shellcheck disable=SC2154 # the sourcing test's
cmake --install "$build" --prefix "$work/kit" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
# shellcheck disable=SC2034 # read by the sourcing test
kit=$work/kit
