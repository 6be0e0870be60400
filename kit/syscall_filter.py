#!/usr/bin/python3
"""The system-call filter of the inspection sandbox: the calls a plugin's run is refused, as a
seccomp program for bwrap's --seccomp.

A plugin runs as a Wine process, that is as a real i386 Linux process that can make any system
call straight to the kernel (int 0x80), so the filter covers the i386 table as well as x86-64's
(the wine script, bwrap's own start). Every call is allowed but those of TABLE, each refused with
an errno, never by killing the process: Wine and libc see an answer a kernel could give and go on.
A call through another ABI of the machine (x32) is refused with ENOSYS, as a kernel built without
that ABI answers, so no call slips past the tables by its numbering.

The calls are those of Flatpak's sandbox that Wine and plugin-inspect do without, and modify_ldt,
which Docker's default profile refuses too. Allowed on purpose (ALLOWED says why): ptrace, which
Flatpak refuses but the supervisor's debugging needs.

    filter_program()   the compiled program (bytes), for bwrap --seccomp FD
    program_file()     the same in an unnamed file of its own, read from its start
    policy_lines()     the policy in words, one line per row ("refused: CALLS (ERRNO): why")
    filter_refusal()   why no program can be made here (python3-seccomp missing), else None

Run as a program: --print prints policy_lines(), --program writes the program to standard output.
"""
import errno
import functools
import sys
import tempfile
from typing import NamedTuple

try:
    import seccomp
except ImportError:
    seccomp = None

NOT_INSTALLED = "python3-seccomp is not installed (Debian's python3-seccomp provides it)"


class FilterUnavailable(Exception):
    """No program can be made here; its text is one line."""


class Test(NamedTuple):
    """A test of one argument: (argument & mask) == value, or with equal False, argument != value
    (libseccomp compares no mask then)."""
    argument: int
    value: int
    mask: int = 0xFFFFFFFF
    equal: bool = True


class Refused(NamedTuple):
    """Calls by libseccomp's names (one missing from an architecture's table is left out there),
    the errno each gets, and why no inspection needs them. `when` holds tests of the arguments:
    the call is refused when any one holds, or always when there is none; `named` is then how the
    policy names what is refused."""
    calls: tuple
    errno: int
    why: str
    when: tuple = ()
    named: str = ""


# clone's flags that make new namespaces (its first argument on both tables). CLONE_NEWTIME is
# unshare's and clone3's only: in clone's flags its bit belongs to the exit signal.
NAMESPACE_FLAGS = {"CLONE_NEWNS": 0x00020000, "CLONE_NEWCGROUP": 0x02000000, "CLONE_NEWUTS": 0x04000000,
                   "CLONE_NEWIPC": 0x08000000, "CLONE_NEWUSER": 0x10000000, "CLONE_NEWPID": 0x20000000,
                   "CLONE_NEWNET": 0x40000000}
# ioctl's requests on a terminal that reach past the sandbox. The request is an int to the kernel,
# so only its low 32 bits are compared: an x86-64 caller cannot hide it in the high ones.
TTY_REQUESTS = {"TIOCSTI": 0x5412, "TIOCLINUX": 0x541C}
# personality's argument that only asks for the current one.
PERSONALITY_QUERY = 0xFFFFFFFF

TABLE = (
    Refused(("mount", "umount", "umount2", "pivot_root", "chroot"), errno.EPERM,
            "no inspection mounts anything or moves its root: bwrap builds the sandbox before it loads the filter"),
    Refused(("open_tree", "move_mount", "fsopen", "fsconfig", "fsmount", "fspick", "mount_setattr"), errno.ENOSYS,
            "the newer mount calls, refused as a kernel without them answers, so a program falls back to mount"),
    Refused(("unshare", "setns"), errno.EPERM, "an inspection stays in the namespaces bwrap made for it"),
    Refused(("clone",), errno.EPERM, "the same for a new process: Wine's threads and processes ask for no namespace",
            when=tuple(Test(0, flag, mask=flag) for flag in NAMESPACE_FLAGS.values()),
            named="clone with a CLONE_NEW* flag"),
    Refused(("clone3",), errno.ENOSYS,
            "its flags lie in memory, where a filter cannot read them: ENOSYS makes libc fall back to clone"),
    Refused(("add_key", "keyctl", "request_key"), errno.EPERM,
            "the kernel's keyrings are not namespaced: they hold the user's keys, and Wine keeps none there"),
    Refused(("ioctl",), errno.EPERM,
            "typing into the terminal (TIOCSTI) or its console's selection (TIOCLINUX) would reach the caller's "
            "shell; a run's standard input is /dev/null",
            when=tuple(Test(1, request) for request in TTY_REQUESTS.values()),
            named="ioctl TIOCSTI, ioctl TIOCLINUX"),
    Refused(("perf_event_open",), errno.EPERM, "profiling, a long source of kernel flaws: no inspection profiles"),
    Refused(("bpf",), errno.EPERM, "programs run inside the kernel: no inspection loads one"),
    Refused(("userfaultfd",), errno.EPERM,
            "page faults handled by a process, the usual means to win a race in the kernel: Wine handles its "
            "faults through signals"),
    Refused(("init_module", "finit_module", "delete_module"), errno.EPERM, "the kernel's modules are the system's"),
    Refused(("kexec_load", "kexec_file_load"), errno.EPERM, "no inspection boots another kernel"),
    Refused(("syslog",), errno.EPERM, "the kernel's log tells kernel addresses and what the rest of the system does"),
    Refused(("acct", "quotactl"), errno.EPERM, "process accounting and disk quotas are the system's"),
    Refused(("name_to_handle_at", "open_by_handle_at"), errno.EPERM,
            "a file opened by its handle is reached past the paths the sandbox shows: Wine opens files by path"),
    Refused(("move_pages", "mbind", "get_mempolicy", "set_mempolicy", "migrate_pages"), errno.EPERM,
            "memory placement on NUMA nodes, which can reach other processes' pages: Wine places nothing"),
    Refused(("io_uring_setup", "io_uring_enter", "io_uring_register"), errno.ENOSYS,
            "a second way into the kernel for every I/O call, a long source of flaws: Wine does its I/O by "
            "system calls; ENOSYS is what a kernel without it answers, so a library falls back"),
    # Neither is made by this Wine (Debian's has no preloader): a filter that logs them saw no call
    # from any Wine process in the whole test suite, and the suite passes with both refused.
    Refused(("modify_ldt",), errno.EPERM,
            "segment descriptors of the process's own, a long source of kernel flaws: Wine sets a thread's segment "
            "through set_thread_area and needs the LDT only for 16-bit code, which no plugin is"),
    Refused(("personality",), errno.EPERM,
            "another execution domain, or a layout with readable memory executable or no address randomisation "
            "(Flatpak refuses all but PER_LINUX): Wine asks for none",
            when=(Test(0, PERSONALITY_QUERY, equal=False),), named="personality but its query"),
    Refused(("uselib", "nfsservctl", "lookup_dcookie", "vm86", "vm86old"), errno.EPERM,
            "obsolete: a.out libraries, the old NFS server's calls, oprofile's cookies, virtual-8086 mode "
            "(this Wine runs no DOS program)"),
)

# Allowed on purpose, and why, for the policy's reader.
ALLOWED = (
    (("ptrace",), "plugin-inspect's supervisor debugs its worker (ReadProcessMemory), which Wine's server does "
                  "through ptrace; the sandbox's own PID namespace holds nothing else to trace"),
)

# A call through an ABI neither table describes: x32's, the x86-64 numbers with bit 30 set.
OTHER_ABI_ERRNO = errno.ENOSYS


def arches():
    """The tables the filter covers: x86-64 (the program's own, bwrap's) and i386 (Wine's)."""
    return (seccomp.Arch.X86_64, seccomp.Arch.X86)


def filter_refusal():
    """Why no program can be made here, in one line; None where one can."""
    return None if seccomp else NOT_INSTALLED


def build_filter():
    """The libseccomp filter of TABLE over both tables, not yet compiled."""
    if seccomp is None:
        raise FilterUnavailable(NOT_INSTALLED)
    native, *others = arches()
    # libseccomp gives an architecture's token signed in one place and unsigned in the other.
    if seccomp.system_arch() & 0xFFFFFFFF != native & 0xFFFFFFFF:
        raise FilterUnavailable("the sandbox's system-call filter is made for x86-64 machines only")
    f = seccomp.SyscallFilter(defaction=seccomp.ALLOW)
    for arch in others:
        f.add_arch(arch)
    f.set_attr(seccomp.Attr.ACT_BADARCH, seccomp.ERRNO(OTHER_ABI_ERRNO))
    for row in TABLE:
        for call in row.calls:
            if not row.when:
                f.add_rule(seccomp.ERRNO(row.errno), call)
            # Each test a rule of its own: a rule's tests must all hold, the rules are alternatives.
            for test in row.when:
                compare = (seccomp.Arg(test.argument, seccomp.MASKED_EQ, test.mask, test.value) if test.equal
                           else seccomp.Arg(test.argument, seccomp.NE, test.value))
                f.add_rule(seccomp.ERRNO(row.errno), call, compare)
    return f


@functools.lru_cache(maxsize=None)
def filter_program():
    """The compiled program, as bwrap --seccomp reads it from its file descriptor."""
    with tempfile.TemporaryFile() as f:
        build_filter().export_bpf(f)
        f.seek(0)
        return f.read()


def program_file():
    """An unnamed file that holds the program, read from its start: give each bwrap a file of its
    own, as bwrap reads its descriptor to the end (a shared one would be at its end for the next).
    The caller closes it once bwrap has started."""
    f = tempfile.TemporaryFile()
    f.write(filter_program())
    f.flush()
    f.seek(0)
    return f


def errno_name(number):
    return errno.errorcode.get(number, str(number))


def policy_lines():
    """The policy in words: one line per refused row, then what is allowed on purpose."""
    lines = [f"refused: {row.named or ', '.join(row.calls)} ({errno_name(row.errno)}): {row.why}" for row in TABLE]
    lines += [f"allowed: {', '.join(calls)}: {why}" for calls, why in ALLOWED]
    lines.append(f"refused: every call of another ABI (x32) ({errno_name(OTHER_ABI_ERRNO)}): only the x86-64 and "
                 "i386 tables are known, so nothing passes by its numbering; every other call is allowed")
    return lines


def main(argv):
    if argv == ["--print"]:
        sys.stdout.write("".join(line + "\n" for line in policy_lines()))
        return 0
    if argv == ["--program"]:
        try:
            program = filter_program()
        except FilterUnavailable as e:
            sys.stderr.write(f"syscall_filter.py: {e}\n")
            return 1
        sys.stdout.buffer.write(program)
        return 0
    sys.stderr.write("usage: syscall_filter.py --print | --program\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
