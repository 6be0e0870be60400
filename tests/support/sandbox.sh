# Whether the kit's runner can make its sandbox here, for the tests that run plugins through it.
# Sourced by the tests. script/test decides once for the run (script/lib.sh's decide_sandbox) and
# exports VRK_SANDBOX ("works" or "refused") and VRK_SANDBOX_REASON; a test started otherwise (CTest
# by hand) asks the runner itself.
#   SANDBOX_OPTIONS        the runner's options for this tree's own plugins: --no-sandbox where the
#                          kernel refuses namespaces, else none
#   skip_without_sandbox   for a test whose subject is the sandbox itself: where none can be made,
#                          says so in one line and exits 77, the SKIP_RETURN_CODE its CTest test sets
# shellcheck shell=bash

if ! [[ ${VRK_SANDBOX:-} =~ ^(works|refused)$ ]]; then
    VRK_SANDBOX=works
    VRK_SANDBOX_REASON=$(/usr/bin/python3 -E -s "$(dirname "${BASH_SOURCE[0]}")/../../kit/inspect_sandboxed.py" --probe-sandbox) \
        || VRK_SANDBOX=refused
fi
# shellcheck disable=SC2034 # read by the sourcing test
SANDBOX_OPTIONS=()
# shellcheck disable=SC2034
[ "$VRK_SANDBOX" = works ] || SANDBOX_OPTIONS=(--no-sandbox)

skip_without_sandbox() {
    [ "$VRK_SANDBOX" = works ] && return 0
    printf 'skipped: %s here\n' "$VRK_SANDBOX_REASON"
    exit 77
}
