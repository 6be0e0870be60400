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

# installed_example NAME: sets example to the kit's copy of examples/NAME, after checking that it is
# the tree's file for file and mode for mode, but for script/lib.sh, which finds the kit the copy
# lies in (sourced, it names that kit) where the tree's names the one script/kit installs.
installed_example() {
    example=$kit/share/vrk-plugin-kit/examples/$1
    local source=$root/examples/$1 found
    [ -d "$example" ] || fail "the kit holds no examples/$1"
    example_listing() { (cd "$1" && find . -path ./build -prune -o -printf '%y %m %P\n' | LC_ALL=C sort); }
    diff <(example_listing "$source") <(example_listing "$example") || fail "the kit's examples/$1 has not the tree's files and modes"
    found=$(diff -rq -x build "$source" "$example")
    [ "$found" = "Files $source/script/lib.sh and $example/script/lib.sh differ" ] \
        || fail "the kit's examples/$1 differs from the tree's but in script/lib.sh: $found"
    diff <(grep -v '^KIT=' "$source/script/lib.sh" | sed 's/^# The kit that script\/kit installs in this checkout;/# The kit this example is installed in;/') \
         <(grep -v '^KIT=' "$example/script/lib.sh") || fail "the kit's examples/$1/script/lib.sh differs from the tree's but for its kit"
    # shellcheck disable=SC2016 # KIT is the sourced lib.sh's
    found=$(cd "$example" && env -u VRK_PLUGIN_KIT bash -c 'source script/lib.sh && cd "$KIT" && pwd' 2>&1)
    [ "$found" = "$(cd "$kit" && pwd)" ] || fail "the kit's examples/$1 does not find the kit it lies in: $found"
}
