# The set-up of a test that runs the kit's vrk-inspect, installed from this build, in a sandbox:
# skipped (exit 77) where the kernel refuses namespaces, as the sandbox is its subject. Sourced by
# the tests with root (the source tree) and build (the binary tree) set; VRK_BUILD_DIR names the
# scripts' build directory, whose Wine prefix the test copies.
#   kit_in_own_prefix NAME   sets work (a temporary folder under VRK_BUILD_DIR, named after NAME,
#                            gone on the way out with every Wine process of the test's prefix),
#                            prefix (the copy) and VRK_WINEPREFIX; installs the kit in $work/kit
# shellcheck shell=bash
# shellcheck disable=SC2154 # root and build are the sourcing test's

source "$root/tests/support/sandbox.sh"         # skip_without_sandbox
source "$root/tests/support/prefix_processes.sh"  # leftovers

kit_in_own_prefix() {
    skip_without_sandbox
    [ -f "$VRK_BUILD_DIR/wineprefix/.prepared-2" ] || { echo "FAIL: no Wine prefix in $VRK_BUILD_DIR: run the suite through script/test"; exit 1; }
    work=$(mktemp -d "$VRK_BUILD_DIR/$1.XXXXXX")
    prefix=$work/wineprefix
    trap own_prefix_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    cmake --install "$build" --prefix "$work/kit" >"$work/install.log" || { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
    # The scripts' prefix, hard-linked, its registry files copied (Wine rewrites those).
    cp -al "$VRK_BUILD_DIR/wineprefix" "$prefix"
    find "$prefix" -maxdepth 1 -name '*.reg' | while read -r reg; do cp --remove-destination "$(readlink -f "$reg")" "$reg.copy" && mv "$reg.copy" "$reg"; done
    unset WINEPREFIX VRK_WINE_SERVER
    export VRK_WINEPREFIX=$prefix
}

own_prefix_cleanup() {
    local pid
    for pid in $(leftovers | tr ' ' '\n' | cut -d: -f1); do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$work"
}
