"""What a plugin's sandbox is made of, as data, and the bubblewrap command that makes it.

A sandbox sees the system read-only (/usr, the merged-usr links and the few /etc entries Wine
reads), plugin-inspect, the files of its one run as read-only copies at paths of its own, a Wine
prefix rebuilt in a sized tmpfs, and empty sized tmpfs for scratch: nothing of the caller's
folders, environment or processes. It runs in user, PID, IPC, network, UTS and cgroup namespaces
of its own, with no capabilities, under an unprivileged id, with no user namespaces inside, a
system-call filter, and resource limits set inside it.

POLICY is the table; `SandboxPolicy` builds the command from it and `describe` prints it
(`--print-sandbox`). `DirectPolicy` is the other policy, plugin-inspect straight under Wine for
trusted plugins (`--no-sandbox`).
"""
import os
from dataclasses import dataclass, fields

import sandbox_cgroup

# The unprivileged id the sandbox runs as, inside; a root caller's sandboxes also run under it on
# the host, so that host root's rights over files and its exemption from RLIMIT_NPROC stay out.
SANDBOX_ID = 65534

BWRAP = "/usr/bin/bwrap"
WINE = "/usr/bin/wine"
WINESERVER = "/usr/bin/wineserver"
PRLIMIT = "/usr/bin/prlimit"

# Where the files of a run are, inside. Each keeps its own file name (plugin-inspect refuses a file
# named like a system DLL, and its report names the file); a character Windows forbids in a name
# becomes "_" (see inside_name).
KIT_DIR, PLUGIN_DIR, NOTES_DIR, PREFIX, HOME = "/kit", "/plugin", "/notes", "/wine/prefix", "/home/sandbox"
EXE_INSIDE = KIT_DIR + "/plugin-inspect.exe"

# The system, read-only. The merged-usr links are made as links where the host has them so, else
# their folders are bound.
SYSTEM_FOLDERS = ("/usr",)
MERGED_USR = ("/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32")
# The /etc entries a run reads, each with why (bound where the host has it).
ETC_ENTRIES = (
    ("/etc/ld.so.cache", "the dynamic loader's list of libraries"),
    ("/etc/alternatives", "/usr/bin/wine and the commands beside it are links through it"),
    ("/etc/fonts", "fontconfig's configuration, which Wine's font code reads at start"),
    ("/etc/localtime", "the time zone, which Wine gives Windows programs"),
)
# Where Wine's own Windows modules and code-page tables are: a prefix's copies of these are made
# links to them instead of copies.
WINE_MODULE_FOLDERS = ("/usr/lib/i386-linux-gnu/wine/i386-windows", "/usr/share/wine/nls")
# A file of the caller's prefix larger than this that is not one of Wine's own modules is left out.
PREFIX_FILE_LIMIT = 1 << 20

# What every run of Wine is given, in a sandbox or not (lib.sh's vrk_wine_environment, quiet).
WINE_ENVIRONMENT = {"LANG": "C.UTF-8", "WINEARCH": "win32", "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
ENVIRONMENT = {"PATH": "/usr/bin:/bin", "HOME": HOME, "WINEPREFIX": PREFIX, **WINE_ENVIRONMENT}

MIB = 1 << 20


@dataclass
class Bounds:
    """What one sandbox may use; each has an option of the runner's (`option`) to change it."""
    scratch_mib: int = 64      # each of /tmp, /dev/shm and HOME
    prefix_mib: int = 128      # the Wine prefix's copy, drive C: with it
    memory_mib: int = 512      # each process's data (RLIMIT_DATA)
    processes: int = 256       # tasks in the sandbox, threads included (RLIMIT_NPROC)
    file_mib: int = 64         # any one file written (RLIMIT_FSIZE)
    cpu_seconds: int = 120     # each process's processor time (RLIMIT_CPU)
    sandbox_memory_mib: int = 1024   # the whole sandbox's memory, tmpfs pages included (a cgroup)

    @staticmethod
    def option(field):
        return "--" + field.replace("_", "-")

    def lines(self):
        return [f"    {Bounds.option(f.name)} {getattr(self, f.name)}: {BOUND_WORDS[f.name]}" for f in fields(self)]


BOUND_WORDS = {
    "scratch_mib": "MiB of each scratch tmpfs (/tmp, /dev/shm, HOME)",
    "prefix_mib": "MiB of the Wine prefix's tmpfs (drive C:)",
    "memory_mib": "MiB of data each process may map (RLIMIT_DATA)",
    "processes": "processes and threads in the sandbox (RLIMIT_NPROC)",
    "file_mib": "MiB of any one file written (RLIMIT_FSIZE)",
    "cpu_seconds": "seconds of processor time each process may use (RLIMIT_CPU)",
    "sandbox_memory_mib": "MiB of memory the whole sandbox may use, tmpfs pages included (a cgroup, where "
                          "one can be had; its process bound is --processes)",
}
# The bound that only a cgroup gives, said wherever the bounds are.
MISSING_BOUND = ("where no cgroup can be had, a sandbox's memory is bounded per process and by its number of "
                 "processes, not as one total")


def inside_name(name):
    """A file name as the sandbox shows it: each character Windows forbids in a name ("<>:"/\\|?*"
    and controls) is "_", and a name Windows would cut (a trailing dot or space) ends in "_"."""
    out = "".join("_" if ch in '<>:"/\\|?*' or ord(ch) < 0x20 else ch for ch in name)
    return out[:-1] + "_" if out.endswith((".", " ")) else out


def windows_path(path):
    """An absolute Unix path as Wine's programs reach it: through drive Z:, the Unix root."""
    return "Z:" + path.replace("/", "\\")


def has_id(number):
    """Whether this process's user namespace maps `number` as a user and as a group id."""
    for kind in ("uid_map", "gid_map"):
        try:
            with open(f"/proc/self/{kind}") as f:
                ranges = [tuple(int(word) for word in line.split()) for line in f if line.strip()]
        except (OSError, ValueError):
            return False
        if not any(inside <= number < inside + count for inside, _, count in ranges):
            return False
    return True


@dataclass
class RunFiles:
    """The caller's files one run sees: plugin-inspect, the plugin and the plugins beside it that
    the notes' uses lines name, the notes file (host paths; None where absent)."""
    exe: str
    plugin: str = None
    notes: str = None
    beside: tuple = ()

    def inside(self, path):
        folder = NOTES_DIR if path == self.notes else PLUGIN_DIR
        return f"{folder}/{inside_name(os.path.basename(path))}"


class Arguments:
    """bwrap's arguments and the descriptors they name, opened here and handed to bwrap."""

    def __init__(self):
        self.words, self.fds = [], []

    def add(self, *words):
        self.words.extend(words)

    def copy(self, option, path, dest):
        fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC)
        self.fds.append(fd)
        self.add(option, str(fd), dest)

    def descriptor(self, data):
        """A descriptor that reads `data` from its start (a memory file: any size)."""
        fd = os.memfd_create("bwrap-data", os.MFD_CLOEXEC)
        self.fds.append(fd)
        os.write(fd, data)
        os.lseek(fd, 0, os.SEEK_SET)
        return fd

    def close(self):
        for fd in self.fds:
            os.close(fd)
        self.fds = []


def prefix_entries(prefix):
    """The caller's Wine prefix as the sandbox rebuilds it: ("dir", path), ("link", target, path)
    and ("copy", host path, path) rows, paths relative to the prefix. Wine's own modules become
    links to the system's; links that lead out of the prefix (the user folders Wine links to the
    caller's home) become empty folders; large other files are left out."""
    modules = {}
    for folder in WINE_MODULE_FOLDERS:
        try:
            with os.scandir(folder) as it:
                for entry in it:
                    if entry.is_file():
                        modules.setdefault(entry.name.lower(), (entry.path, entry.stat().st_size))
        except OSError:
            continue
    rows = []
    for top in ("drive_c", "dosdevices"):
        for folder, dirs, files in os.walk(os.path.join(prefix, top)):
            relative = os.path.relpath(folder, prefix)
            rows.append(("dir", relative))
            for name in sorted(dirs + files):
                host = os.path.join(folder, name)
                inside = os.path.join(relative, name)
                if os.path.islink(host):
                    target = os.readlink(host)
                    if target == "/" or (not target.startswith("/") and ".." not in target.split("/")[1:]):
                        rows.append(("link", target, inside))
                    elif name in dirs or os.path.isdir(host):
                        rows.append(("dir", inside))
                    if name in dirs:
                        dirs.remove(name)
                elif name in files and os.path.isfile(host):
                    size = os.path.getsize(host)
                    module = modules.get(name.lower())
                    if module and module[1] == size:
                        rows.append(("link", module[0], inside))
                    elif size <= PREFIX_FILE_LIMIT:
                        rows.append(("copy", host, inside))
            dirs.sort()
    return rows


@dataclass
class Launch:
    """How one run starts: its command, the descriptors it is handed, its environment and the host
    ids it starts under (None: the caller's)."""
    argv: list
    fds: list
    env: dict
    user: int = None
    group: int = None

    def start_options(self):
        """Popen's arguments that start it so: environment, descriptors, host ids, from /."""
        return {"env": self.env, "cwd": "/", "pass_fds": self.fds, "user": self.user, "group": self.group,
                "extra_groups": [] if self.group is not None else None}


def direct_environment(prefix):
    """A run's environment without a sandbox."""
    return {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("HOME", "/"), "WINEPREFIX": prefix, **WINE_ENVIRONMENT}


@dataclass
class SandboxPolicy:
    bounds: Bounds
    seccomp: bytes = None   # the compiled filter (syscall_filter.filter_program)
    sandboxed = True

    def host_ids(self):
        """The host id the sandbox starts under: the caller's own, or SANDBOX_ID for root where this
        user namespace has that id (a container's root may have no other)."""
        return (SANDBOX_ID, SANDBOX_ID) if os.geteuid() == 0 and has_id(SANDBOX_ID) else (None, None)

    def limits(self):
        b = self.bounds
        return [f"--data={b.memory_mib * MIB}", f"--nproc={b.processes}", f"--fsize={b.file_mib * MIB}",
                f"--cpu={b.cpu_seconds}", "--core=0"]

    def system(self, args):
        for folder in SYSTEM_FOLDERS:
            args.add("--ro-bind", folder, folder)
        for link in MERGED_USR:
            if os.path.islink(link):
                args.add("--symlink", os.readlink(link), link)
            elif os.path.isdir(link):
                args.add("--ro-bind", link, link)
        for entry, _ in ETC_ENTRIES:
            args.add("--ro-bind-try", entry, entry)

    def scratch(self, args):
        size = str(self.bounds.scratch_mib * MIB)
        for folder in ("/tmp", "/dev/shm", HOME):
            args.add("--size", size, "--tmpfs", folder)

    def prefix(self, args, prefix):
        args.add("--size", str(self.bounds.prefix_mib * MIB), "--tmpfs", PREFIX)
        if not prefix:
            return
        for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
            path = os.path.join(prefix, name)
            if os.path.isfile(path):
                args.copy("--file", path, f"{PREFIX}/{name}")
        for row in prefix_entries(prefix):
            if row[0] == "dir":
                args.add("--dir", f"{PREFIX}/{row[1]}")
            elif row[0] == "link":
                args.add("--symlink", row[1], f"{PREFIX}/{row[2]}")
            else:
                args.copy("--file", row[1], f"{PREFIX}/{row[2]}")

    def files(self, args, files):
        if files.exe:
            args.add("--dir", KIT_DIR)
            args.copy("--ro-bind-data", files.exe, EXE_INSIDE)
        named = ([files.plugin] if files.plugin else []) + list(files.beside) + ([files.notes] if files.notes else [])
        for path in named:
            # A folder is shown as an empty folder and a file that cannot be read not at all, so
            # that plugin-inspect says what it says of those.
            if os.path.isdir(path):
                args.add("--dir", files.inside(path))
            else:
                try:
                    args.copy("--ro-bind-data", path, files.inside(path))
                except OSError:
                    continue

    def arguments(self, files, prefix):
        """The Arguments of a sandbox that sees `files` and `prefix`."""
        args = Arguments()
        try:
            args.add("--unshare-user", "--unshare-pid", "--unshare-ipc", "--unshare-net", "--unshare-uts",
                     "--unshare-cgroup", "--disable-userns", "--cap-drop", "ALL",
                     "--uid", str(SANDBOX_ID), "--gid", str(SANDBOX_ID), "--die-with-parent", "--new-session")
            self.system(args)
            args.add("--proc", "/proc", "--dev", "/dev")
            self.scratch(args)
            self.prefix(args, prefix)
            self.files(args, files)
            if self.seccomp is not None:
                args.add("--seccomp", str(args.descriptor(self.seccomp)))
            args.add("--clearenv")
            for name, value in ENVIRONMENT.items():
                args.add("--setenv", name, value)
            args.add("--chdir", "/")
        except OSError:
            args.close()
            raise
        return args

    def launch(self, files, prefix, options, cgroup=None):
        """The Launch of plugin-inspect on `files`; options(path_of) gives plugin-inspect's arguments,
        path_of naming a host file as plugin-inspect reaches it inside."""
        return self.launch_inside(files, prefix, [WINE, EXE_INSIDE] + options(lambda path: self.seen_as(files, path)),
                                  cgroup)

    @staticmethod
    def seen_as(files, path):
        """A host file of the run as plugin-inspect names it, inside."""
        return windows_path(EXE_INSIDE if path == files.exe else files.inside(path))

    def cgroup(self, name):
        """A cgroup of the bounds for one sandbox, owned by the id it starts under; None where none
        can be made here."""
        user, group = self.host_ids()
        return sandbox_cgroup.make(name, self.bounds.sandbox_memory_mib * MIB, self.bounds.processes,
                                   None if user is None else (user, group))

    def launch_inside(self, files, prefix, command, cgroup=None):
        """The Launch of `command` (inside paths) in a sandbox that sees `files` and `prefix`, in
        `cgroup` where there is one; bwrap's arguments reach it through a descriptor, not its
        command line."""
        args = self.arguments(files, prefix)
        try:
            listing = args.descriptor(b"".join(word.encode() + b"\0" for word in args.words))
        except OSError:
            args.close()
            raise
        user, group = self.host_ids()
        argv = [BWRAP, "--args", str(listing), "--", PRLIMIT, *self.limits(), "--", *command]
        if cgroup:
            argv = ["/bin/sh", "-c", sandbox_cgroup.JOIN, "sh", *cgroup.procs(), "--"] + argv
        return Launch(argv, args.fds, {}, user, group)

    def describe(self):
        host_ids = (", and on the host (the caller is root)" if self.host_ids()[0] is not None
                    else ", the caller's own on the host")
        lines = ["sandbox: bubblewrap (" + BWRAP + "), one per plugin",
                 f"  namespaces: user, PID, IPC, network, UTS, cgroup of its own; no user namespace inside; "
                 f"no capabilities; uid and gid {SANDBOX_ID} inside" + host_ids,
                 "  read-only: " + ", ".join(SYSTEM_FOLDERS + MERGED_USR) + " (the system)"]
        lines += [f"  read-only: {entry} ({why})" for entry, why in ETC_ENTRIES]
        lines += [f"  read-only copy: {EXE_INSIDE} (plugin-inspect), {PLUGIN_DIR}/NAME (the plugin, and each plugin "
                  f"the notes' uses lines name, from beside it), {NOTES_DIR}/NAME (the notes file)",
                  f"  tmpfs of {self.bounds.prefix_mib} MiB: {PREFIX} (the Wine prefix: its registry copied, drive C: "
                  "rebuilt with Wine's modules linked from the system)",
                  f"  tmpfs of {self.bounds.scratch_mib} MiB each: /tmp, /dev/shm, {HOME} (HOME)",
                  "  new: /proc, /dev; nothing else of the host",
                  "  environment: " + " ".join(f"{k}={v}" for k, v in ENVIRONMENT.items()),
                  "  limits inside (prlimit): " + " ".join(self.limits()),
                  "  bounds (each an option):"] + self.bounds.lines()
        probe = self.cgroup(f"vrk-inspect-{os.getpid()}-probe")
        if probe:
            probe.remove()
            lines.append(f"  cgroup v{probe.version} per sandbox: {self.bounds.sandbox_memory_mib} MiB of memory, "
                         f"{self.bounds.processes} processes")
        else:
            lines.append("  missing: no cgroup can be had here, so a sandbox's memory is bounded per process and "
                         "by its number of processes, not as one total")
        return lines


@dataclass
class DirectPolicy:
    """plugin-inspect straight under Wine, with the caller's rights: for trusted plugins only."""
    bounds: Bounds
    sandboxed = False

    def launch(self, files, prefix, options, cgroup=None):
        return Launch([WINE, files.exe] + options(windows_path), [], direct_environment(prefix))

    @staticmethod
    def seen_as(files, path):
        """A host file as plugin-inspect names it: Wine is handed the path as it is."""
        return windows_path(path)

    def cgroup(self, name):
        return None

    def describe(self):
        return ["no sandbox (--no-sandbox): plugin-inspect runs under Wine with the caller's rights and files; "
                "a plugin can reach all of them"]
