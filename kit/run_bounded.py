#!/usr/bin/python3
# run_bounded.py SECONDS COMMAND...: runs COMMAND in a session of its own and, when it ends, when
# SECONDS have passed (exit 124) or on SIGINT, SIGTERM or SIGHUP, ends every process it started.
# This process makes itself the reaper of all of them (PR_SET_CHILD_SUBREAPER), so a process that
# leaves its parent, process group or session is handed to it rather than to init; it ends when
# the shell that started it does (PR_SET_PDEATHSIG). kit/lib.sh's vrk_run_bounded runs it.
import ctypes, os, signal, sys, time
libc = ctypes.CDLL(None)
libc.prctl(36, 1, 0, 0, 0)                # PR_SET_CHILD_SUBREAPER
libc.prctl(1, signal.SIGTERM, 0, 0, 0)    # PR_SET_PDEATHSIG
me = os.getpid()

def descendants():
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rpartition(")")[2].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
    found, todo = [], list(children.get(me, []))
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found

def end_all(status):
    for _ in range(100):
        left = descendants()
        if not left:
            break
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        try:
            while os.waitpid(-1, os.WNOHANG)[0]:
                pass
        except ChildProcessError:
            pass
        time.sleep(0.02)
    sys.exit(status)

for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
    signal.signal(sig, lambda s, f, status=status: end_all(status))
deadline = time.monotonic() + float(sys.argv[1])
child = os.fork()
if child == 0:
    os.setsid()
    try:
        os.execvp(sys.argv[2], sys.argv[2:])
    finally:
        os._exit(127)
while True:
    pid, how = os.waitpid(-1, os.WNOHANG)
    if pid == child:
        end_all(os.waitstatus_to_exitcode(how) if os.WIFEXITED(how) else 128 + os.WTERMSIG(how))
    if not pid:
        if time.monotonic() >= deadline:
            end_all(124)
        time.sleep(0.02)
