# The Wine processes of one test's own Wine prefix, $prefix: the only processes whose environment
# names it, since every one of them descends from a run that test started. Sourced by the tests.
# shellcheck shell=bash
# shellcheck disable=SC2154 # $prefix is the sourcing test's

# " pid:command line" for each such process still alive; nothing when there is none.
leftovers() {
    local file found=""
    # shellcheck disable=SC2013 # the names are /proc/N/environ, one word each
    for file in $(grep -lzx "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null); do
        local p=${file%/environ}
        found+=" ${p#/proc/}:$(tr '\0' ' ' 2>/dev/null <"$p/cmdline" | cut -c1-80)"
    done
    printf '%s' "$found"
}

# Whether a plugin-inspect worker of the prefix is running.
worker_running() {
    local file
    # shellcheck disable=SC2013 # the names are /proc/N/environ, one word each
    for file in $(grep -lzx "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null); do
        grep -qz -- '--worker-for-plugin-inspect' "${file%/environ}/cmdline" 2>/dev/null && return 0
    done
    return 1
}
