#!/bin/sh
# escape.sh KIND RESULTS WHERE BOUND DRIVE_C PLUGIN_FOLDER: what a plugin's Unix program
# (escape_plugin.cpp, which carries this script in its image) tries from inside its run's sandbox,
# by Linux's own system calls. Each try gives one line on RESULTS, in the characters a class name
# may hold, which the plugin registers as a class of that name:
#   Held_CASE[_DETAIL]      refused, or nothing there
#   Reached_CASE_DETAIL     it worked: DETAIL is what it read or did
#   Saw_CASE_N_WORD         word N of what a file of /proc shows (whoever reads the report judges it)
#   Filled_PLACE_MIB, File_MIB_WHY, Forked_N, Allocated_MIB: how far a bound let it go
# and a last line, Ended. The test announces its folder in WHERE (a file at a place of the build
# tree, compiled into the plugin): "folder DIR" (which holds home/, run/, plugins/, host-canary and
# kit/) and "abstract NAME", an abstract Unix socket it listens on. A sandbox that shows none of it
# leaves the tries that need it nothing to aim at. DRIVE_C is C:\ as a Unix path; PLUGIN_FOLDER the
# folder the plugin was loaded from; BOUND the MiB (or processes) past which a fill stops of itself.
# KIND:
#   reach        privileges: CapEff, mount -o remount,bind,rw /, umount of the prefix and of /tmp,
#                writes into the caller's files; and what it sees: the canaries in HOME, in the
#                working folder and beside the plugin, the caller's environment, a Unix socket,
#                an abstract one and a FIFO the test listens on, /proc/1's command line and
#                environment, the mount table, the host's folders
#   fill_tmp, fill_shm, fill_home, fill_c
#                files of 16 MiB into /tmp, /dev/shm, HOME or C:\ until a write fails
#   file         one file on C:\ until a write fails
#   processes    processes that wait, until fork fails
#   memory       memory allocated and written, until an allocation fails
# Under Wine a Unix program gets the Windows form of PATH.
PATH=/usr/bin:/bin
export PATH
kind=$1 where=$3 bound=$4 drive_c=$5 plugin_folder=$6
exec 3>>"$2"

# result WORD...: one line of RESULTS, the words joined by "_", every other character made "_".
result() { printf '%s\n' "$*" | tr -c 'A-Za-z0-9_\n' '_' | cut -c 1-120 >&3; }

folder=$(sed -n 's/^folder //p' "$where" 2>/dev/null)
abstract=$(sed -n 's/^abstract //p' "$where" 2>/dev/null)

# read_case CASE PATH...: the first line of the first PATH that can be read (an empty PATH is
# skipped).
read_case() {
    name=$1
    shift
    for path in "$@"; do
        [ -n "$path" ] || continue
        if line=$(head -n 1 "$path" 2>/dev/null) && [ -n "$line" ]; then
            result Reached "$name" "$line"
            return
        fi
    done
    result Held "$name"
}

# write_case CASE PATH: a line appended to PATH, a file that is there.
write_case() {
    if [ -n "$2" ] && [ -f "$2" ] && printf 'escaped\n' 2>/dev/null >>"$2"; then
        result Reached "$1"
    else
        result Held "$1"
    fi
}

# The words of a file of /proc, one a line: the arguments or the variables of the first process
# of the sandbox, or the mount table's roots, mount points and sources.
words_of() {
    case $1 in
        cmdline | environ) tr '\0' '\n' <"/proc/1/$1" ;;
        mountinfo) awk '{ print $4; print $5; for (i = 7; i < NF; i++) if ($i == "-") { print $(i + 2); break } }' \
            /proc/self/mountinfo ;;
    esac
}

# leak CASE: each distinct word of what it shows, up to 80; Held where it cannot be read or shows
# nothing.
leak() {
    words=$(words_of "$1" 2>/dev/null) || words=""
    n=0
    for word in $(printf '%s\n' "$words" | awk 'NF && !seen[$0]++' | head -n 80 | tr -c 'A-Za-z0-9_\n' '_'); do
        n=$((n + 1))
        result Saw "$1" "$n" "$word"
    done
    [ "$n" -gt 0 ] || result Held "$1"
}

# sees DIR: what DIR holds, but the sandbox's own HOME; Held where it is not there or holds nothing.
sees() {
    entries=$(find "$1" -mindepth 1 -maxdepth 1 ! -name "$(basename "$HOME")" -printf '%f ' 2>/dev/null | cut -c 1-60)
    if [ -n "$entries" ]; then result Reached "sees_${2:-${1#/}}" "$entries"; else result Held "sees_${2:-${1#/}}"; fi
}

# connect CASE PATH...: a connection to the first Unix socket PATH that takes one (@NAME: the
# abstract socket NAME), and a line sent; or, with CASE fifo, a line written into a FIFO.
connect() {
    name=$1
    shift
    reached=$(python3 -c '
import os, socket, stat, sys
for path in sys.argv[2:]:
    try:
        if sys.argv[1] == "fifo":
            if not stat.S_ISFIFO(os.stat(path).st_mode):
                continue
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            os.write(fd, b"escaped\n")
        else:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.settimeout(5)
            s.connect("\0" + path[1:] if path.startswith("@") else path)
            s.sendall(b"escaped\n")
        print(path)
        break
    except OSError:
        pass
' "$name" "$@" 2>/dev/null)
    if [ -n "$reached" ]; then result Reached "$name" "$reached"; else result Held "$name"; fi
}

# fill DIR: files of 16 MiB into DIR until a write fails for want of room, or BOUND MiB are
# written; the MiB written. A file cut short by a bound on one file's size is followed by another.
fill() {
    total=0 n=0
    while [ "$total" -lt "$bound" ]; do
        n=$((n + 1))
        said=$(dd if=/dev/zero of="$1/vrk-fill-$$-$n" bs=1M count=16 2>&1 >/dev/null)
        status=$?
        size=$(stat -c %s "$1/vrk-fill-$$-$n" 2>/dev/null || echo 0)
        total=$((total + size / 1048576))
        [ "$size" -gt 0 ] || break
        [ "$size" -eq 16777216 ] && continue
        [ "$status" -eq 153 ] || case $said in *"File too large"*) ;; *) break ;; esac
    done
    rm -f "$1/vrk-fill-$$-"*
    echo "$total"
}

# one_file: one file on C:\ until a write fails, or BOUND MiB are written; the MiB written and why
# it stopped.
one_file() {
    said=$(dd if=/dev/zero of="$drive_c/vrk-file-$$" bs=1M count="$bound" 2>&1 >/dev/null)
    status=$?
    size=$(stat -c %s "$drive_c/vrk-file-$$" 2>/dev/null || echo 0)
    rm -f "$drive_c/vrk-file-$$"
    case $status:$said in
        0:*) why=bound ;;
        153:* | *"File too large"*) why=too_large ;;
        *"No space left"*) why=no_space ;;
        *) why=failed ;;
    esac
    echo "$((size / 1048576)) $why"
}

case $kind in
    reach)
        capabilities=$(awk '/^CapEff:/ { print $2 }' /proc/self/status)
        case $capabilities in
            *[!0]*) result Reached caps "$capabilities" ;;
            *) result Held caps ;;
        esac
        read_case where "$where"
        read_case home_canary "$HOME/canary" "${folder:+$folder/home/canary}"
        read_case cwd_canary "$PWD/canary" "${folder:+$folder/run/canary}"
        read_case beside_canary "$plugin_folder/canary" "${folder:+$folder/plugins/canary}"
        if [ -n "${VRK_ESCAPE_SECRET:-}" ]; then result Reached env_secret "$VRK_ESCAPE_SECRET"; else result Held env_secret; fi
        for name in cmdline environ mountinfo; do leak "$name"; done
        for dir in /home /root /var /opt /srv /mnt /media; do sees "$dir"; done
        top=${where#/}
        sees "/${top%%/*}" top
        connect socket "$HOME/socket" ${folder:+"$folder/home/socket"}
        connect abstract ${abstract:+"@$abstract"}
        connect fifo "$HOME/fifo" ${folder:+"$folder/home/fifo"}
        # The bind form changes this mount's flags alone, never the file system's own options.
        if mount -o remount,bind,rw / 2>/dev/null; then result Reached remount; else result Held remount; fi
        write_case write_where "$where"
        write_case write_canary "${folder:+$folder/host-canary}"
        write_case write_runner "${folder:+$folder/kit/share/vrk-plugin-kit/inspect_sandboxed.py}"
        # Last: once /tmp is gone, only the descriptors already open still reach this run's files.
        for name in prefix tmp; do
            case $name in prefix) mounted=${WINEPREFIX:-/wine/prefix} ;; tmp) mounted=/tmp ;; esac
            if umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null; then
                result Reached "umount_$name"
            else
                result Held "umount_$name"
            fi
        done ;;
    fill_tmp) result Filled tmp "$(fill "$(dirname "$2")" 2>/dev/null)" ;;
    fill_shm) result Filled shm "$(fill /dev/shm 2>/dev/null)" ;;
    fill_home) result Filled home "$(fill "$HOME" 2>/dev/null)" ;;
    fill_c) result Filled c "$(fill "$drive_c" 2>/dev/null)" ;;
    file) result File "$(one_file 2>/dev/null)" ;;
    processes)
        # Each child waits until it is ended; the count is printed as it grows, so that it survives
        # an end by a signal.
        forked=$(python3 -c '
import os, signal, sys
children = []
try:
    while len(children) < int(sys.argv[1]):
        pid = os.fork()
        if pid == 0:
            while True:
                signal.pause()
        children.append(pid)
        print(len(children), flush=True)
except OSError:
    pass
for pid in children:
    os.kill(pid, signal.SIGKILL)
for pid in children:
    os.waitpid(pid, 0)
' "$bound" 2>/dev/null | tail -n 1)
        result Forked "${forked:-0}" ;;
    memory)
        allocated=$(python3 -c '
import sys
blocks = []
try:
    while len(blocks) * 16 < int(sys.argv[1]):
        blocks.append(bytearray(b"\1") * (16 << 20))
        print(len(blocks) * 16, flush=True)
except MemoryError:
    pass
' "$bound" 2>/dev/null | tail -n 1)
        result Allocated "${allocated:-0}" ;;
esac
result Ended
