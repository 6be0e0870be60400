"""How plugin-diff and refdocs end: their output flushed before the exit status is final.

A closed pipe ends the tool quietly, as SIGPIPE ends a Unix tool; a file or standard output that
cannot be written (a full disk or device) is one line and the tool's error status. Either way
standard output then points at /dev/null, so that Python's own flush at exit has nothing left to
fail on, whether or not its output is buffered.
"""
import os
import sys

EXIT_CLOSED_PIPE = 128 + 13  # as a Unix tool ended by SIGPIPE


def run(main, argv, prefix, error_status):
    """main(argv)'s status, or that of its output failing; prefix begins the one line."""
    try:
        status = main(argv)
        sys.stdout.flush()
        return status
    except BrokenPipeError:
        status = EXIT_CLOSED_PIPE
    except OSError as e:
        print(f"{prefix}{e.filename or 'standard output'}: {e.strerror}", file=sys.stderr)
        status = error_status
    os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    return status
