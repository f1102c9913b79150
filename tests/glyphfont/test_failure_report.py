"""glyphfont on Linux where the console cannot serve it: without a controlling
terminal, and in a terminal emulator (a pseudo-terminal). Each time one line on
standard error naming what failed, nothing on standard output or the terminal, and
status 1. Also its one argument: a sole --version prints the version line instead,
and any other arguments are not read."""

import os
import pty
import select
import subprocess
import sys

GLYPHFONT = os.environ["GLYPHFONT"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def without_terminal(*arguments):
    # A new session has no controlling terminal, so /dev/tty cannot be opened.
    result = subprocess.run([GLYPHFONT, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                            start_new_session=True, timeout=30)
    return result.returncode, result.stdout, result.stderr, b""


def in_pseudo_terminal():
    master, slave = pty.openpty()
    read_end, write_end = os.pipe()

    def make_controlling_terminal():
        os.setsid()
        import fcntl
        import termios
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    process = subprocess.Popen([GLYPHFONT], stdin=slave, stdout=slave, stderr=write_end,
                               preexec_fn=make_controlling_terminal)
    os.close(slave)
    os.close(write_end)
    status = process.wait(timeout=30)
    stderr = os.read(read_end, 4096)
    os.close(read_end)
    on_terminal = b""
    while select.select([master], [], [], 0.2)[0]:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        on_terminal += chunk
    os.close(master)
    return status, b"", stderr, on_terminal


NO_TERMINAL = (b"glyphfont: setting text mode 3 failed: no controlling terminal"
               b" (/dev/tty: No such device or address)\n")
CASES = [
    ("no controlling terminal", without_terminal, NO_TERMINAL),
    ("terminal emulator", in_pseudo_terminal,
     b"glyphfont: setting text mode 3 failed: the terminal is not a Linux virtual console\n"),
]

for name, run, expected_stderr in CASES:
    status, stdout, stderr, on_terminal = run()
    check(status == 1, f"{name}: status {status}, not 1")
    check(stdout == b"", f"{name}: standard output {stdout!r}")
    check(stderr == expected_stderr, f"{name}: standard error {stderr!r}")
    check(on_terminal == b"", f"{name}: written on the terminal: {on_terminal!r}")

VERSION = b"glyphfont %s\n" % os.environ["GLYPHFONT_VERSION"].encode()
for arguments, expected in [(["--version"], (0, VERSION, b"")),
                            (["--help"], (1, b"", NO_TERMINAL)),
                            (["--version", "x"], (1, b"", NO_TERMINAL)),
                            (["--VERSION"], (1, b"", NO_TERMINAL))]:
    status, stdout, stderr, _ = without_terminal(*arguments)
    check((status, stdout, stderr) == expected, f"{arguments}: {(status, stdout, stderr)!r}")

if failures:
    for message in failures:
        print("FAIL:", message)
    sys.exit(1)
print("glyphfont reports both refusals with one line and status 1, and its version")
