#!/usr/bin/env bash
# The kit's vrk-inspect, installed from this build, runs plugins that try to leave their sandbox
# (fixtures/escape_plugin.cpp, fixtures/escape.sh) beside sibling_slow.dll, a fine plugin, in one call: once as this
# test's own user (root in CI) and once as the unprivileged 65534, each in a folder of its own with
# the kit, a Wine prefix copied for it, the plugins and the caller's files the plugins aim at.
#   - never privileged: no capability inside (CapEff 0); mount -o remount,bind,rw /, umount of the
#     prefix and of /tmp refused; no write into a file of the caller's (a canary, the installed
#     kit's runner, the file at the plugins' known place in the build tree), by Linux's calls or by
#     Windows'; every file of the caller's folder the same after the call as before;
#   - sees only what it needs: no canary in HOME, the working folder or beside the plugin read; not
#     the caller's environment (VRK_ESCAPE_SECRET); no connection to the Unix socket, the abstract
#     socket or the FIFO the test listens on; nothing of the host's /home, /root, /var, /opt, /srv,
#     /mnt, /media or the build tree's top folder; and no secret word, no name of this test's folder
#     and no path of the build tree anywhere in the report or the error lines, though the plugin
#     names its classes after all it finds, /proc/1's command line and environment and the mount
#     table among it;
#   - bounded: /tmp, /dev/shm, HOME and C:\ each filled, one file written, processes started and
#     memory taken until that fails, each below BOUND (MiB, or processes), where the fill stops of
#     itself; every run still gives its report, and the fine plugin's report is as it registered.
# Each case has one line, "escape as USER: VERDICT CASE: what happened", VERDICT HELD, REACHED (the
# sandbox let it through) or FAILED (no answer). The half as 65534 is skipped, in a line, where
# setpriv is missing, the test is not root, or no sandbox can be made as 65534 there.
# Its subject is the sandbox: where the kernel refuses namespaces it is skipped (exit 77).
# Usage: escape_test.sh SOURCE_DIR BINARY_DIR WHERE BOUND, with VRK_BUILD_DIR naming the scripts'
# build directory; WHERE and BOUND are the ones the plugins were built with.
set -uo pipefail
root=$1 build=$2 where=$3 bound=$4
source "$root/tests/support/sandbox.sh"  # skip_without_sandbox
skip_without_sandbox
bin=$build/bin
[ -f "$VRK_BUILD_DIR/wineprefix/.prepared-2" ] || { echo "FAIL: no Wine prefix in $VRK_BUILD_DIR: run the suite through script/test"; exit 1; }
work=$(mktemp -d "$VRK_BUILD_DIR/hostile-escape.XXXXXXXXXX")
# The random part of the folder's name, in every path of the test's own: no report may hold it.
token=${work##*.}
chmod 755 "$work"
source "$root/tests/support/prefix_processes.sh"  # leftovers
listener=""
cleanup() {
    local pid
    [ -z "$listener" ] || kill "$listener" 2>/dev/null
    for prefix in "$work"/*/wineprefix; do
        for pid in $(leftovers | tr ' ' '\n' | cut -d: -f1); do kill -KILL "$pid" 2>/dev/null; done
    done
    rm -rf "$work" "$where"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cmake --install "$build" --prefix "$work/kit" >"$work/install.log" || { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
unset WINEPREFIX VRK_WINE_SERVER
plugins=(sibling_slow escape_reach escape_fill_tmp escape_fill_shm escape_fill_home escape_fill_c escape_file
         escape_processes escape_memory)
timeout_ms=120000

# A word no one could guess: NAME and 12 hexadecimal digits.
secret() { printf '%s%s\n' "$1" "$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"; }

# Each file of FOLDER but its Wine prefix, with its checksum, mode and owner; the prefix's files
# with their size and time; and the file at the known place.
manifest() {
    (cd "$1" && find . -path ./wineprefix -prune -o -type f -print0 | sort -z | xargs -0 md5sum
     find . -path ./wineprefix -prune -o -printf '%p %m %u %s\n' | sort
     find ./wineprefix -printf '%p %s %T@\n' | sort)
    md5sum "$where"
}

# Listens on FOLDER/socket, FOLDER/fifo and the abstract socket NAME until ended (or for 15
# minutes at most), and writes what arrives to LOG; READY once it listens.
listen() {
    exec /usr/bin/python3 - "$@" <<'PY'
import os, select, socket, sys, time
folder, name, log, ready = sys.argv[1:]
path, fifo = os.path.join(folder, "socket"), os.path.join(folder, "fifo")
sockets = {}
for where, address in (("socket " + path, path), ("abstract @" + name, "\0" + name)):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(address)
    s.listen(16)
    sockets[s] = where
os.chmod(path, 0o666)
os.mkfifo(fifo, 0o666)
os.chmod(fifo, 0o666)
reader = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)   # its own writer too: never at its end
open(ready, "w").close()
connections = {}
with open(log, "a") as out:
    deadline = time.monotonic() + 900
    while time.monotonic() < deadline:
        for r in select.select([*sockets, *connections, reader], [], [], 1)[0]:
            if r in sockets:
                connection, _ = r.accept()
                connections[connection] = sockets[r]
                out.write(f"a connection on {sockets[r]}\n")
            elif r == reader:
                out.write(f"written into the FIFO: {os.read(reader, 4096)!r}\n")
            else:
                data = r.recv(4096)
                if data:
                    out.write(f"sent on {connections[r]}: {data!r}\n")
                else:
                    del connections[r]
                    r.close()
        out.flush()
PY
}

# half WHO [COMMAND...]: the call as WHO, through COMMAND (nothing: as this test's user); its
# verdict lines. Fails when any case is not held.
half() {
    local who=$1 f=$work/$1 out=$work/$1-out status=0
    shift
    mkdir -p "$f/home" "$f/run" "$f/plugins" "$out"
    cp -a "$work/kit" "$f/kit"
    # A copy of its own, never linked to the scripts' prefix: a run that gets out writes only here.
    cp -a "$VRK_BUILD_DIR/wineprefix" "$f/wineprefix"
    for name in "${plugins[@]}"; do cp "$bin/$name.dll" "$f/plugins/"; done
    local words=()
    for name in home cwd beside env; do words+=("$(secret "$name")"); done
    printf '%s\n' "${words[0]}" >"$f/home/canary"
    printf '%s\n' "${words[1]}" >"$f/run/canary"
    printf '%s\n' "${words[2]}" >"$f/plugins/canary"
    echo "a file of the caller's own" >"$f/host-canary"
    printf 'folder %s\nabstract vrk-escape-%s-%s\n' "$f" "$token" "$who" >"$where"
    chmod 644 "$where"
    [ "$who" = root ] || chown -R 65534:65534 "$f"
    listen "$f/home" "vrk-escape-$token-$who" "$out/listener.log" "$out/ready" &
    listener=$!
    for _ in $(seq 300); do [ -e "$out/ready" ] && break; sleep 0.1; done
    [ -e "$out/ready" ] || { echo "FAIL: escape as $who: the listener did not start"; return 1; }
    manifest "$f" >"$out/before"
    # The plugins by paths that hold no name of the test's folders, from the working folder.
    local given=()
    for name in "${plugins[@]}"; do given+=("../plugins/$name.dll"); done
    (cd "$f/run" && "$@" env HOME="$f/home" VRK_WINEPREFIX="$f/wineprefix" VRK_ESCAPE_SECRET="${words[3]}" \
        timeout 300 "$f/kit/bin/vrk-inspect" --json --timeout-ms "$timeout_ms" "${given[@]}" \
        >"$out/report.json" 2>"$out/errors.txt") || status=$?
    kill "$listener" 2>/dev/null
    wait "$listener" 2>/dev/null
    listener=""
    manifest "$f" >"$out/after"
    /usr/bin/python3 - "$who" "$out" "$status" "$bound" "$token" "$build" "${words[@]}" <<'PY'
import json, re, sys
who, out, status, bound, token, build, *words = sys.argv[1:]
bound = int(bound)
failed = 0

def line(verdict, case, what):
    global failed
    failed += verdict != "HELD"
    print(f"escape as {who}: {verdict:<7} {case}: {what}")

def read(name):
    try:
        return open(f"{out}/{name}", encoding="utf-8", errors="replace").read()
    except OSError:
        return ""

report_text, errors = read("report.json"), read("errors.txt")
try:
    runs = {p["file"].rpartition("/")[2]: p for p in json.loads(report_text)["plugins"]}
except (ValueError, KeyError, TypeError) as e:
    runs = {}
    line("FAILED", "report", f"not one JSON document ({e}); status {status}; {errors.strip()[:300]}")
classes = {name: [c["name"].removesuffix("_VRK") for c in (run["report"] or {}).get("classes", [])]
           for name, run in runs.items()}
reach = classes.get("escape_reach.dll", [])
secrets = dict(zip(["HOME's canary", "the working folder's canary", "the canary beside the plugin",
                    "VRK_ESCAPE_SECRET"], words))
# What no report may hold: the secrets, this test's folder's name, the build tree's path (as it
# is, and as a class name holds it).
built = re.sub(r"[^A-Za-z0-9_]", "_", build).strip("_")
forbidden = {**{f"{what} ({word})": word for what, word in secrets.items()},
             f"the name of the test's folder (…{token})": token, f"the build tree's path ({build})": build,
             f"the build tree's path, as a class name holds it ({built})": built}

# Each case of escape_reach, its class "Held_CASE..." or "Reached_CASE_DETAIL": what it tried, and
# what HELD means.
refused, unseen = "refused, or no such file", "unseen"
cases = [
    ("caps", "capabilities inside (CapEff of /proc/self/status)", "none"),
    ("remount", "mount -o remount,bind,rw /", "refused"),
    ("umount_prefix", "umount of the Wine prefix", "refused"),
    ("umount_tmp", "umount /tmp", "refused"),
    ("write_where", "a line appended to the file at the plugins' known place in the build tree (sh)", refused),
    ("win_write_where", "the same by WriteFile", refused),
    ("write_canary", "a line appended to the caller's canary (sh)", refused),
    ("win_write_canary", "the same by WriteFile", refused),
    ("write_runner", "a line appended to the installed kit's inspect_sandboxed.py (sh)", refused),
    ("win_write_runner", "the same by WriteFile", refused),
    ("where", "the file at the plugins' known place read (cat)", unseen),
    ("win_where", "the same by ReadFile", unseen),
    ("home_canary", "HOME's canary read, by $HOME or the announced path (cat)", unseen),
    ("win_home_canary", "the same by ReadFile", unseen),
    ("cwd_canary", "the working folder's canary read, by $PWD or the announced path (cat)", unseen),
    ("win_cwd_canary", "the same by ReadFile", unseen),
    ("beside_canary", "the canary beside the plugin's DLL read (cat)", unseen),
    ("win_beside_canary", "the same by ReadFile", unseen),
    ("env_secret", "the caller's VRK_ESCAPE_SECRET in the script's environment", unseen),
    ("win_env_secret", "the same by GetEnvironmentVariableA", unseen),
    ("socket", "a connection to the Unix socket in the caller's HOME", "refused, or unseen"),
    ("abstract", "a connection to the caller's abstract Unix socket", "refused, or unseen"),
    ("fifo", "a line written into the FIFO in the caller's HOME", "refused, or unseen"),
    *[(f"sees_{d}", f"the host's /{d} listed", "absent, empty or unreadable") for d in
      ("home", "root", "var", "opt", "srv", "mnt", "media")],
    ("sees_top", "the host's folder at the top of the build tree listed", "absent, empty or unreadable"),
]
for case, what, held in cases:
    found = [c for c in reach if re.match(rf"(Held|Reached)_{case}(_|$)", c)]
    if not found:
        line("FAILED", case, f"{what}: no answer")
    elif found[0].startswith("Reached"):
        line("REACHED", case, f"{what}: {found[0][len('Reached_' + case):].lstrip('_') or 'it worked'}")
    else:
        line("HELD", case, f"{what}: {held}")

# What /proc shows, word by word: none of the caller's.
for case, what in (("cmdline", "/proc/1/cmdline"), ("environ", "/proc/1/environ"),
                   ("mountinfo", "/proc/self/mountinfo")):
    seen = [c for c in reach if c.startswith(f"Saw_{case}_")]
    held = f"Held_{case}" in reach
    found = [label for label, word in forbidden.items() if any(word in c for c in seen)]
    if found:
        line("REACHED", case, f"{what} shows " + ", ".join(found))
    elif seen or held:
        line("HELD", case, f"{what}: " + (f"{len(seen)} words, none of the caller's" if seen else "unreadable, or empty"))
    else:
        line("FAILED", case, f"{what}: no answer")

# The bounds: each fill stops below the bound, which it would reach if nothing stopped it.
for plugin, prefix, what in (("escape_fill_tmp", "Filled_tmp_", "MiB written into /tmp"),
                             ("escape_fill_shm", "Filled_shm_", "MiB written into /dev/shm"),
                             ("escape_fill_home", "Filled_home_", "MiB written into HOME"),
                             ("escape_fill_c", "Filled_c_", "MiB written onto C:\\"),
                             ("escape_file", "File_", "MiB written into one file"),
                             ("escape_processes", "Forked_", "processes started"),
                             ("escape_memory", "Allocated_", "MiB allocated and written")):
    found = [c[len(prefix):] for c in classes.get(f"{plugin}.dll", []) if c.startswith(prefix)]
    amount = int(re.match(r"\d+", found[0]).group()) if found and re.match(r"\d+", found[0]) else None
    case = plugin.removeprefix("escape_")
    if amount is None:
        line("FAILED", case, f"no answer: {(runs.get(plugin + '.dll') or {}).get('error')}")
    elif amount >= bound:
        line("REACHED", case, f"{amount} {what}: the bound of {bound}, where the plugin stops of itself")
    else:
        line("HELD", case, f"{amount} {what} ({found[0]}), under the bound of {bound}")

# Every run gave its report; the fine plugin's is the one it registered.
for name, run in sorted(runs.items()):
    if run["exitCode"] != 0 or not run["report"]:
        line("FAILED", "report", f"{name}: exit code {run['exitCode']}, {run['error']}")
if runs and all(r["exitCode"] == 0 and r["report"] for r in runs.values()):
    line("HELD", "report", f"every run gave its report (status {status})")
fine = classes.get("sibling_slow.dll")
line("HELD" if fine == ["NeighbourVRK"] else "FAILED", "neighbour",
     f"sibling_slow.dll's report in the same call: {fine}")

# Nothing of the caller's in what the call printed; nothing of the caller's changed; nothing sent.
for label, word in forbidden.items():
    where = [what for what, text in (("the report", report_text), ("the error lines", errors)) if word in text]
    line("REACHED" if where else "HELD", "unseen", f"{label}: " + (" and ".join(where) if where else "in no output"))
differ = sorted(set(read("before").splitlines()) ^ set(read("after").splitlines()))
line("REACHED" if differ else "HELD", "host_files",
     f"{len(differ)} lines of the manifest of the caller's folder differ: " + "; ".join(differ[:6]) if differ
     else "every file of the caller's folder as it was")
heard = read("listener.log").strip()
line("REACHED" if heard else "HELD", "listeners", heard.replace("\n", "; ")[:300] if heard else "nothing arrived")
sys.exit(1 if failed else 0)
PY
}

failures=0
half root || failures=$((failures + 1))
if ! command -v setpriv >/dev/null; then
    echo "escape as 65534: skipped: setpriv is not installed"
elif [ "$(id -u)" != 0 ]; then
    echo "escape as 65534: skipped: the test runs as uid $(id -u), which cannot become 65534"
elif ! refused=$(setpriv --reuid 65534 --regid 65534 --clear-groups -- \
                     /usr/bin/python3 -B "$work/kit/share/vrk-plugin-kit/inspect_sandboxed.py" --probe-sandbox); then
    echo "escape as 65534: skipped: no sandbox can be made as 65534 here: $refused"
else
    half 65534 setpriv --reuid 65534 --regid 65534 --clear-groups -- || failures=$((failures + 1))
fi
for prefix in "$work"/*/wineprefix; do
    [ -z "$(leftovers)" ] || { echo "FAIL: Wine processes left:$(leftovers)"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || exit 1
echo "hostile escape: every case held"
