"""The sandbox's system-call filter (kit/syscall_filter.py), loaded as bwrap loads it (the compiled
program, through prctl) into a forked child of this test, which then makes the calls itself:
  - every call of the filter's table is refused with the table's errno, through the x86-64 table
    (libc's syscall()) and the i386 table (int 0x80, which a 64-bit process may use too: the
    kernel then takes the call as an i386 one, as it does a Wine process's);
  - what Wine needs still works: getpid, fork, threads (libc tries clone3 first), ptrace, clone
    and ioctl with other arguments, personality's query;
  - a call through the x32 numbering gets an errno, and the child lives;
  - --print shows the table; without python3-seccomp the module says so in one line.
Each call is made with arguments the kernel itself refuses without acting (a null pointer, a bad
descriptor or flag), so a call the filter let through shows as the kernel's own answer and does
nothing. Runs without Wine or bwrap.
Run with kit/ on PYTHONPATH (tests/kit/CMakeLists.txt sets it)."""
import ctypes
import errno
import json
import mmap
import os
import subprocess
import threading
import traceback
import unittest

import seccomp

import syscall_filter

KIT = os.path.dirname(os.path.abspath(syscall_filter.__file__))

X86_64, I386 = "x86_64", "i386"
ARCHES = {X86_64: seccomp.Arch.X86_64, I386: seccomp.Arch.X86}
CLONE_THREAD = 0x00010000
X32_BIT = 0x40000000
TCGETS = 0x5401
PTRACE_TRACEME = 0

# Refused whatever else the table holds: the calls that reach past the sandbox or into the kernel's
# riskiest parts.
REQUIRED = {"mount", "umount2", "pivot_root", "open_tree", "move_mount", "fsopen", "fsconfig", "fsmount", "fspick",
            "mount_setattr", "unshare", "setns", "clone", "clone3", "add_key", "keyctl", "request_key",
            "perf_event_open", "bpf", "userfaultfd", "init_module", "finit_module", "delete_module", "kexec_load",
            "kexec_file_load", "ioctl"}

# Per call of the table, arguments the kernel refuses without acting on them: a null pointer, a
# bad descriptor (-1), an unknown command or flag; the same on both tables.
HARMLESS = {
    "mount": (0, 0, 0, 0, 0), "umount": (0,), "umount2": (0, 0), "pivot_root": (0, 0), "chroot": (0,),
    "open_tree": (-1, 0, 0), "move_mount": (-1, 0, -1, 0, 0), "fsopen": (0, 0), "fsconfig": (-1, 0, 0, 0, 0),
    "fsmount": (-1, 0, 0), "fspick": (-1, 0, 0), "mount_setattr": (-1, 0, 0, 0, 0),
    "unshare": (0x10000000 | 0x1,),          # CLONE_NEWUSER with a bit unshare never takes
    "setns": (-1, 0), "clone3": (0, 0),
    "add_key": (0, 0, 0, 0, 0), "keyctl": (0x7FFF,), "request_key": (0, 0, 0, 0),
    "perf_event_open": (0, 0, -1, -1, 0), "bpf": (0x7FFF, 0, 0), "userfaultfd": (0x2,),
    "init_module": (0, 0, 0), "finit_module": (-1, 0, 0), "delete_module": (0, 0),
    "kexec_load": (0, 0, 0, 0xDEAD0000), "kexec_file_load": (-1, -1, 0, 0, 0xDEAD0000),
    "syslog": (0x7FFF, 0, 0), "acct": (1,), "quotactl": (0, 0, 0, 0),
    "name_to_handle_at": (-1, 0, 0, 0, 0), "open_by_handle_at": (-1, 0, 0),
    "move_pages": (0, 0, 0, 0, 0, 0x7FFF0000), "mbind": (0, 0, 0x7FFF, 0, 0, 0), "get_mempolicy": (0, 0, 0, 0, 0x7FFF),
    "set_mempolicy": (0x7FFF, 0, 0), "migrate_pages": (0x7FFFFFFF, 0, 0, 0),
    "io_uring_setup": (0, 0), "io_uring_enter": (-1, 0, 0, 0, 0, 0), "io_uring_register": (-1, 0, 0, 0),
    "modify_ldt": (0, 0, 0),                 # reads no byte of the LDT
    "uselib": (0,), "nfsservctl": (0, 0, 0), "lookup_dcookie": (0, 0, 0), "vm86": (0, 0), "vm86old": (0,),
}
# For a call refused only for some arguments: the values that must be refused (clone's namespace
# flags and ioctl's terminal requests, as the kernel's headers list them; a request with high bits
# set, which the kernel drops; personas other than the query) and the arguments that carry each.
# clone with CLONE_THREAD but not CLONE_SIGHAND is refused by the kernel before it starts anything.
REFUSED_WITH = {
    "clone": ((0x00020000, 0x02000000, 0x04000000, 0x08000000, 0x10000000, 0x20000000, 0x40000000),
              lambda flag: (flag | CLONE_THREAD, 0, 0, 0, 0)),
    "ioctl": ((0x5412, 0x541C, (1 << 32) | 0x5412), lambda request: (-1, request, 0)),
    # PER_LINUX, ADDR_NO_RANDOMIZE, READ_IMPLIES_EXEC: each would change this child's own only.
    "personality": ((0, 0x0040000, 0x0400000), lambda persona: (persona,)),
}


def number(arch, call):
    """The call's number on one table, or None where that table has no such call."""
    nr = seccomp.resolve_syscall(ARCHES[arch], call)
    return nr if nr >= 0 else None


# ---- Making calls ---------------------------------------------------------------------------------

LIBC = ctypes.CDLL(None, use_errno=True)
LIBC.syscall.restype = ctypes.c_long

# Through int 0x80 from 64-bit code: long call(long words[7]) with the number, then ebx, ecx, edx,
# esi, edi, ebp; gives eax sign-extended (-errno on failure).
INT80 = bytes([
    0x53,                    # push rbx
    0x55,                    # push rbp
    0x8B, 0x07,              # mov eax, [rdi]
    0x8B, 0x5F, 0x08,        # mov ebx, [rdi+8]
    0x8B, 0x4F, 0x10,        # mov ecx, [rdi+16]
    0x8B, 0x57, 0x18,        # mov edx, [rdi+24]
    0x8B, 0x77, 0x20,        # mov esi, [rdi+32]
    0x8B, 0x6F, 0x30,        # mov ebp, [rdi+48]
    0x8B, 0x7F, 0x28,        # mov edi, [rdi+40]
    0xCD, 0x80,              # int 0x80
    0x48, 0x63, 0xC0,        # movsxd rax, eax
    0x5D,                    # pop rbp
    0x5B,                    # pop rbx
    0xC3,                    # ret
])
_code = mmap.mmap(-1, mmap.PAGESIZE, prot=mmap.PROT_READ | mmap.PROT_WRITE | mmap.PROT_EXEC)
_code.write(INT80)
_int80 = ctypes.CFUNCTYPE(ctypes.c_long, ctypes.POINTER(ctypes.c_long))(
    ctypes.addressof(ctypes.c_char.from_buffer(_code)))


def call(arch, nr, *args):
    """The call's result as the kernel gives it: its value, or -errno."""
    if arch == I386:
        words = (ctypes.c_long * 7)(nr, *args)
        return _int80(words)
    result = LIBC.syscall(ctypes.c_long(nr), *(ctypes.c_long(a) for a in args))
    return -ctypes.get_errno() if result == -1 else result


def load_filter():
    """The compiled program, loaded as bwrap loads it: no new privileges, then PR_SET_SECCOMP."""
    class Program(ctypes.Structure):
        _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.c_char_p)]

    code = syscall_filter.filter_program()
    program = Program(len(code) // 8, code)
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(38, 1, 0, 0, 0) != 0:   # PR_SET_NO_NEW_PRIVS
        raise OSError(ctypes.get_errno(), "PR_SET_NO_NEW_PRIVS")
    if libc.prctl(22, 2, ctypes.byref(program), 0, 0) != 0:   # PR_SET_SECCOMP, SECCOMP_MODE_FILTER
        raise OSError(ctypes.get_errno(), "PR_SET_SECCOMP")


def filtered(probe):
    """probe() run in a forked child under the filter: what it returned (through a pipe, as JSON)
    and how the child ended (os.waitstatus_to_exitcode: negative for a signal)."""
    reader, writer = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(reader)
        code = 0
        try:
            load_filter()
            out = {"result": probe()}
        except BaseException:
            out, code = {"error": traceback.format_exc()}, 3
        with os.fdopen(writer, "w") as f:
            f.write(json.dumps(out))
        os._exit(code)
    os.close(writer)
    with os.fdopen(reader) as f:
        text = f.read()
    status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
    out = json.loads(text) if text else {}
    return out, status


def refused_cases():
    """(label, arch, number, arguments, errno) for every call of the table on each table that has it."""
    cases = []
    for row in syscall_filter.TABLE:
        for name in row.calls:
            if row.when:
                values, arguments = REFUSED_WITH[name]
                variants = [(f"{name} {value:#x}", arguments(value)) for value in values]
            else:
                variants = [(name, HARMLESS[name])]
            for arch in ARCHES:
                nr = number(arch, name)
                if nr is not None:
                    cases += [(f"{arch} {label}", arch, nr, args, row.errno) for label, args in variants]
    return cases


class FilterTest(unittest.TestCase):
    def run_filtered(self, probe):
        out, status = filtered(probe)
        self.assertEqual(status, 0, f"the filtered child ended with {status}: {out.get('error', '')}")
        return out["result"]

    def test_every_refused_call_gets_the_errno_of_its_row(self):
        cases = refused_cases()
        results = self.run_filtered(lambda: {label: call(arch, nr, *args) for label, arch, nr, args, _ in cases})
        for label, _, _, _, expected in cases:
            with self.subTest(label):
                self.assertEqual(results[label], -expected,
                                 f"{label}: {results[label]}, not -{errno.errorcode[expected]}")

    def test_each_call_of_the_table_is_refused_on_a_table_and_has_harmless_arguments(self):
        covered = {label.split(" ")[1] for label, *_ in refused_cases()}
        self.assertEqual(REQUIRED - covered, set(), "calls the table must refuse")
        for row in syscall_filter.TABLE:
            for name in row.calls:
                with self.subTest(name):
                    self.assertIn(name, covered, f"{name} is on neither table")
                    self.assertIn(name, REFUSED_WITH if row.when else HARMLESS)
        # Wine is i386: each row reaches it, and the i386-only calls are on its table.
        for name in ("umount", "vm86", "vm86old"):
            self.assertIsNotNone(number(I386, name))

    def test_calls_wine_needs_still_work(self):
        # (arch, label, call, arguments, what it must give: a value, "pid" or "not negative")
        cases = [(arch, label, name, args, expect) for arch in ARCHES for label, name, args, expect in (
            ("getpid", "getpid", (), "pid"),
            ("clone without namespace flags", "clone", (CLONE_THREAD, 0, 0, 0, 0), -errno.EINVAL),
            ("ioctl TCGETS", "ioctl", (-1, TCGETS, 0), -errno.EBADF),
            ("personality query", "personality", (0xFFFFFFFF,), "not negative"),
        )]
        results = self.run_filtered(lambda: {"pid": os.getpid(), **{
            f"{arch} {label}": call(arch, number(arch, name), *args) for arch, label, name, args, _ in cases}})
        for arch, label, _, _, expect in cases:
            with self.subTest(f"{arch} {label}"):
                got = results[f"{arch} {label}"]
                if expect == "pid":
                    self.assertEqual(got, results["pid"])
                elif expect == "not negative":
                    self.assertGreaterEqual(got, 0)
                else:
                    self.assertEqual(got, expect)

    def test_processes_threads_and_tracing_still_start(self):
        def probe():
            out = {}
            # fork: clone with SIGCHLD alone.
            pid = os.fork()
            if pid == 0:
                os._exit(7)
            out["fork"] = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
            # A thread: libc tries clone3, and falls back to clone on its ENOSYS.
            seen = []
            thread = threading.Thread(target=lambda: seen.append(threading.get_native_id()))
            thread.start()
            thread.join()
            out["thread"] = bool(seen) and seen[0] != threading.get_native_id()
            # ptrace, by a grandchild that asks to be traced: its answer is its exit code.
            pid = os.fork()
            if pid == 0:
                os._exit(0 if call(X86_64, number(X86_64, "ptrace"), PTRACE_TRACEME, 0, 0, 0) == 0 else 1)
            out["ptrace"] = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
            return out

        self.assertEqual(self.run_filtered(probe), {"fork": 7, "thread": True, "ptrace": 0})

    def test_a_call_of_another_abi_gets_an_errno_and_the_process_lives(self):
        cases = {"getpid": (), "mount": (0, 0, 0, 0, 0), "ptrace": (PTRACE_TRACEME, 0, 0, 0)}
        results = self.run_filtered(lambda: {
            name: call(X86_64, X32_BIT | number(X86_64, name), *args) for name, args in cases.items()})
        for name in cases:
            with self.subTest(name):
                self.assertEqual(results[name], -syscall_filter.OTHER_ABI_ERRNO)


class PolicyTest(unittest.TestCase):
    def script(self, *args, prelude=""):
        code = (f"import runpy, sys\n{prelude}\nsys.argv = ['syscall_filter.py', *{list(args)!r}]\n"
                f"runpy.run_path({os.path.join(KIT, 'syscall_filter.py')!r}, run_name='__main__')\n")
        return subprocess.run(["/usr/bin/python3", "-E", "-s", "-c", code], capture_output=True, text=True)

    def test_print_shows_each_row_with_its_calls_and_errno(self):
        done = subprocess.run(["/usr/bin/python3", "-E", "-s", os.path.join(KIT, "syscall_filter.py"), "--print"],
                              capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout.splitlines(), syscall_filter.policy_lines())
        refused = [line for line in done.stdout.splitlines() if line.startswith("refused: ")]
        for row in syscall_filter.TABLE:
            shown = row.named or ", ".join(row.calls)
            with self.subTest(shown):
                self.assertIn(f"refused: {shown} ({errno.errorcode[row.errno]}): {row.why}", refused)
        self.assertIn("allowed: ptrace: ", done.stdout)

    def test_program_is_whole_instructions_and_the_same_each_time(self):
        program = syscall_filter.filter_program()
        self.assertGreater(len(program), 0)
        self.assertEqual(len(program) % 8, 0)
        done = subprocess.run(["/usr/bin/python3", "-E", "-s", os.path.join(KIT, "syscall_filter.py"), "--program"],
                              capture_output=True)
        self.assertEqual((done.returncode, done.stdout), (0, program))
        with syscall_filter.program_file() as f:
            self.assertEqual(f.read(), program)

    def test_without_the_binding_the_program_is_refused_in_one_line(self):
        blocked = "sys.modules['seccomp'] = None"
        done = self.script("--program", prelude=blocked)
        self.assertEqual((done.returncode, done.stdout), (1, ""))
        self.assertEqual(done.stderr, f"syscall_filter.py: {syscall_filter.NOT_INSTALLED}\n")
        # The policy is still told, and the reason is there for a caller to ask.
        self.assertEqual(self.script("--print", prelude=blocked).stdout.splitlines(), syscall_filter.policy_lines())
        code = (f"import sys\n{blocked}\nimport syscall_filter as s\n"
                "print(s.filter_refusal())\ntry:\n    s.filter_program()\nexcept s.FilterUnavailable as e:\n"
                "    print(e)\n")
        done = subprocess.run(["/usr/bin/python3", "-s", "-c", code], capture_output=True, text=True,
                              env=dict(os.environ, PYTHONPATH=KIT))
        self.assertEqual(done.stdout, f"{syscall_filter.NOT_INSTALLED}\n" * 2)
        self.assertIsNone(syscall_filter.filter_refusal())


if __name__ == "__main__":
    unittest.main()
