# The Wine processes of one test's own Wine prefix, $prefix: the only processes whose environment
# names it, since every one of them descends from a run that test started. Sourced by the tests.
# A sandbox's processes name a prefix of the sandbox's own instead, and live in a PID namespace
# that ends with the sandbox: they are found by the run they descend from.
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

# Whether a plugin-inspect worker for plugin $2 (its file name) that descends from process $1 is
# running (in a sandbox, say).
worker_below() {
    local file pid
    # shellcheck disable=SC2013 # the names are /proc/N/cmdline, one word each
    for file in $(grep -lz -- '--worker-for-plugin-inspect' /proc/[0-9]*/cmdline 2>/dev/null); do
        grep -qzF -- "$2" "$file" 2>/dev/null || continue
        pid=${file#/proc/}
        pid=${pid%/cmdline}
        while [ "$pid" -gt 1 ]; do
            [ "$pid" = "$1" ] && return 0
            pid=$(awk '/^PPid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 1)
        done
    done
    return 1
}
