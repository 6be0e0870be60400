"""A memory and process cgroup for each sandbox, where this process may make one: a child of its
own cgroup, in the cgroup v2 hierarchy or in v1's memory and pids hierarchies. The sandbox's first
process joins it before it starts bubblewrap, so every process of the sandbox and every page it
writes to a tmpfs is counted in it. Where none can be made (no hierarchy, none writable, or v2
without both controllers delegated) the runner says so and goes on without one."""
import errno
import os
import time

ROOT = "/sys/fs/cgroup"


def own_paths():
    """This process's cgroup per hierarchy, from /proc/self/cgroup: {"memory": path, "pids": path}
    for v1, {"": path} for v2."""
    paths = {}
    try:
        with open("/proc/self/cgroup") as f:
            for line in f:
                _, controllers, path = line.rstrip("\n").split(":", 2)
                for controller in controllers.split(","):
                    paths[controller] = path
    except (OSError, ValueError):
        pass
    return paths


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def read_number(path, key=None):
    """A cgroup file's number, or the number after `key` in a file of "key value" lines; None where
    the file or the key is missing."""
    try:
        with open(path) as f:
            for line in f:
                words = line.split()
                if key is None and words:
                    return int(words[0])
                if len(words) == 2 and words[0] == key:
                    return int(words[1])
    except (OSError, ValueError):
        pass
    return None


class Cgroup:
    """One sandbox's cgroup: its folders (one in v2, two in v1) and what they counted."""

    def __init__(self, version, folders):
        self.version, self.folders = version, folders

    def procs(self):
        return [os.path.join(folder, "cgroup.procs") for folder in self.folders]

    def memory_folder(self):
        return self.folders[0]

    def out_of_memory(self):
        """Whether the kernel ended a process of the sandbox for its memory bound."""
        name = "memory.events" if self.version == 2 else "memory.oom_control"
        return (read_number(os.path.join(self.memory_folder(), name), "oom_kill") or 0) > 0

    def remove(self):
        """Removes its folders, waiting a moment for the last processes of a sandbox killed just now
        to leave them (a folder still busy then is left to the next call's remove_stale)."""
        for folder in self.folders:
            for _ in range(50):
                try:
                    os.rmdir(folder)
                    break
                except FileNotFoundError:
                    break
                except OSError as e:
                    if e.errno != errno.EBUSY:
                        break
                    time.sleep(0.02)


def parents():
    """The folders this process's sandbox cgroups are made in."""
    paths = own_paths()
    if "" in paths and os.path.isfile(os.path.join(ROOT, "cgroup.controllers")):
        return [ROOT + paths[""]]
    return [os.path.join(ROOT, kind) + paths[kind] for kind in ("memory", "pids") if kind in paths]


def remove_stale(prefix):
    """Removes the cgroups named PREFIX-PID-... whose runner PID has ended (one killed outright
    leaves its folders behind); a cgroup that still holds a process is left as it is."""
    for parent in parents():
        try:
            names = os.listdir(parent)
        except OSError:
            continue
        for name in names:
            pid = name[len(prefix) + 1:].split("-", 1)[0] if name.startswith(prefix + "-") else ""
            if pid.isdigit() and not os.path.exists(f"/proc/{pid}"):
                try:
                    os.rmdir(os.path.join(parent, name))
                except OSError:
                    pass


def make(name, memory_bytes, processes, owner):
    """A new cgroup `name` with those bounds, its cgroup.procs given to `owner` (a host uid and gid,
    or None), or None where none can be made here."""
    paths = own_paths()
    if "" in paths and os.path.isfile(os.path.join(ROOT, "cgroup.controllers")):
        return make_v2(os.path.join(ROOT + paths[""], name), memory_bytes, processes, owner)
    if "memory" in paths and "pids" in paths:
        return make_v1([os.path.join(ROOT, "memory") + paths["memory"], os.path.join(ROOT, "pids") + paths["pids"]],
                       name, memory_bytes, processes, owner)
    return None


def settle(group, settings, owner):
    """Writes each (file, value) and gives cgroup.procs to owner: the group, or None (removed)."""
    try:
        for path, value in settings:
            write(path, value)
        if owner is not None:
            for procs in group.procs():
                os.chown(procs, *owner)
        return group
    except OSError:
        group.remove()
        return None


def make_v2(folder, memory_bytes, processes, owner):
    try:
        os.mkdir(folder)
    except OSError:
        return None
    group = Cgroup(2, [folder])
    try:
        with open(os.path.join(folder, "cgroup.controllers")) as f:
            controllers = f.read().split()
    except OSError:
        controllers = []
    if "memory" not in controllers or "pids" not in controllers:
        group.remove()
        return None
    settings = [(os.path.join(folder, "memory.max"), str(memory_bytes)),
                (os.path.join(folder, "pids.max"), str(processes))]
    if os.path.exists(os.path.join(folder, "memory.swap.max")):
        settings.append((os.path.join(folder, "memory.swap.max"), "0"))
    return settle(group, settings, owner)


def make_v1(parents, name, memory_bytes, processes, owner):
    folders = []
    for parent in parents:
        try:
            os.mkdir(os.path.join(parent, name))
            folders.append(os.path.join(parent, name))
        except OSError:
            Cgroup(1, folders).remove()
            return None
    memory, pids = folders
    settings = [(os.path.join(memory, "memory.limit_in_bytes"), str(memory_bytes))]
    if os.path.exists(os.path.join(memory, "memory.memsw.limit_in_bytes")):
        settings.append((os.path.join(memory, "memory.memsw.limit_in_bytes"), str(memory_bytes)))
    settings.append((os.path.join(pids, "pids.max"), str(processes)))
    return settle(Cgroup(1, folders), settings, owner)


# The first program of a sandbox, before bubblewrap: it joins each cgroup named before "--" (its
# own process, by "0"), then becomes the rest of its arguments.
JOIN = 'while [ "$1" != -- ]; do echo 0 >"$1" || exit 125; shift; done; shift; exec "$@"'
