#!/usr/bin/env bash
# The sandbox's system-call filter where it matters: the kit's vrk-inspect, installed from this
# build, runs syscall_plugin.dll, which makes each call of the filter's table straight to the
# kernel (int 0x80, from Wine's i386 process) and names each result in a class. Each refused call
# must come back with the errno of the table the kit installs (share/vrk-plugin-kit/
# syscall_filter.py), and the calls the filter lets through with the kernel's own answers. Without
# the filter most calls get the kernel's own errno (EFAULT, EBADF, EINVAL, ENOSYS), and this fails.
# Its subject is the sandbox: where the kernel refuses namespaces it is skipped (exit 77).
# Usage: syscalls_test.sh SOURCE_DIR BINARY_DIR, with VRK_BUILD_DIR naming the scripts' build directory.
set -uo pipefail
root=$1 build=$2
source "$root/tests/kit/own_prefix.sh"  # kit_in_own_prefix, leftovers
kit_in_own_prefix hostile-syscalls

# check_report REPORT WHO: each call of the table, as the plugin named its answer in REPORT.
check_report() {
    /usr/bin/python3 -E -s - "$work/kit/share/vrk-plugin-kit" "$1" "$2" <<'PY'
import errno, json, re, sys
sys.path.insert(0, sys.argv[1])
import seccomp
import syscall_filter

# What the plugin names each call (fixtures/syscall_plugin.cpp): a call refused for some values of an
# argument only carries that value (personality, refused for all values but one, carries none).
expected = {}
for row in syscall_filter.TABLE:
    for call in row.calls:
        if seccomp.resolve_syscall(seccomp.Arch.X86, call) < 0:
            continue   # not on the i386 table
        labels = [f"{call}_{test.value:x}" if test.equal else call for test in row.when] or [call]
        for label in labels:
            expected[label] = f"E{row.errno}"
# Let through: the kernel's own answers.
expected.update({"getpid": "a value", "personality_ffffffff": "a value", "clone_10000": f"E{errno.EINVAL}",
                 "ptrace": f"E{errno.ESRCH}", "ioctl_5401": f"E{errno.EBADF}"})

report = json.load(open(sys.argv[2], encoding="utf-8"))["plugins"][0]["report"]
got = {}
for name in (c["name"] for c in report["classes"]):
    m = re.fullmatch(r"Sys([a-z0-9_]+)([ER])([0-9]+)VRK", name)
    if not m:
        sys.exit(print(f"FAIL: a class the plugin never names: {name}"))
    got[m[1]] = "a value" if expected.get(m[1]) == "a value" and m[2] == "R" else m[2] + m[3]

def shown(answer):
    return f"{answer} ({errno.errorcode.get(int(answer[1:]), '?')})" if answer.startswith("E") else answer

wrong = [f"{label}: {shown(got[label]) if label in got else 'not made'}, not {shown(want)}"
         for label, want in expected.items() if got.get(label) != want]
wrong += [f"{label}: made, but the table has no such call" for label in got if label not in expected]
for line in wrong:
    print(f"FAIL: {sys.argv[3]}: {line}")
sys.exit(1 if wrong else 0)
PY
}

# As the test's own user, and as the unprivileged 65534 where the test is root (the caller's id
# decides the sandbox's host id, and the filter must hold for either).
users=("$(id -u)")
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    users+=(65534)
    chmod 755 "$work"
else
    echo "syscalls as 65534: skipped: the test runs as uid $(id -u), or setpriv is missing"
fi
failures=0
for who in "${users[@]}"; do
    as=()
    [ "$who" = 65534 ] && as=(setpriv --reuid 65534 --regid 65534 --clear-groups --)
    status=0
    timeout 90 "${as[@]}" "$work/kit/bin/vrk-inspect" --json "$build/bin/syscall_plugin.dll" >"$work/report-$who.json" \
        2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || { echo "FAIL: as uid $who, vrk-inspect exited $status: $(cat "$work/err")"; exit 1; }
    left=$(leftovers)
    [ -z "$left" ] || { echo "FAIL: Wine processes left:$left"; exit 1; }
    check_report "$work/report-$who.json" "as uid $who" || failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || exit 1
echo "hostile syscalls: each call of the filter's table refused with its errno, from Wine's i386 process, as uid ${users[*]}"
