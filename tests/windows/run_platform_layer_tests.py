#!/usr/bin/python3
"""Runs the test of the Windows platform layer under Wine, in a Wine prefix of its own.

TXT2PCX_WINDOWS_BUILD names the Windows build folder (scripts/build-windows.sh); the test
program is tests/windows/platform_layer_tests.exe there. Further arguments go to the test
program (--gtest_filter=...). The prefix lives in a fresh temporary folder and is removed
afterwards; it also maps a second drive, Y:, onto a folder of its own, so that the test can
select another drive and come back. The exit status is the test program's.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

SECOND_DRIVE = "y:"
TIMEOUT_SECONDS = 300


def fail(message):
    print(f"run_platform_layer_tests: {message}", file=sys.stderr)
    sys.exit(2)


def main():
    # Stopped from outside (a ctest time-out): still shut the prefix down and remove it.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    build = os.environ.get("TXT2PCX_WINDOWS_BUILD")
    if not build:
        fail("TXT2PCX_WINDOWS_BUILD (the Windows build folder) is not set")
    program = os.path.join(os.path.abspath(build), "tests", "windows", "platform_layer_tests.exe")
    if not os.path.isfile(program):
        fail(f"{program} is missing: build it with scripts/build-windows.sh")
    for tool in ("wine", "wineboot", "wineserver"):
        if shutil.which(tool) is None:
            fail(f"{tool} is missing (scripts/deps/windows.list)")

    folder = tempfile.mkdtemp(prefix="txt2pcx-wine-")
    prefix = os.path.join(folder, "prefix")
    env = dict(os.environ,
               WINEPREFIX=prefix,
               WINEDEBUG="-all",
               # No Mono or Gecko installer, no window, names in UTF-8.
               WINEDLLOVERRIDES="mscoree,mshtml=",
               DISPLAY="",
               LC_ALL="C.UTF-8",
               TXT2PCX_SECOND_DRIVE=SECOND_DRIVE.upper())
    env.pop("WAYLAND_DISPLAY", None)
    quiet = {"env": env, "stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
             "stderr": subprocess.DEVNULL}
    try:
        # The prefix's one server is started first, with none of our output open: a
        # server that the test program started would hold its output open while it lingers.
        subprocess.run(["wineserver", "--persistent"], timeout=60, check=False, **quiet)
        # The prefix is made before the second drive is added: Wine fills in dosdevices/
        # (c:, z:) only when it creates that folder itself.
        subprocess.run(["wineboot", "--init"], timeout=TIMEOUT_SECONDS, check=False, **quiet)
        drive_folder = os.path.join(folder, "second-drive")
        os.mkdir(drive_folder)
        dosdevices = os.path.join(prefix, "dosdevices")
        if os.path.isdir(dosdevices):
            os.symlink(drive_folder, os.path.join(dosdevices, SECOND_DRIVE))
        try:
            run = subprocess.run(["wine", program, *sys.argv[1:]], env=env, stdin=subprocess.DEVNULL,
                                 timeout=TIMEOUT_SECONDS, check=False)
            status = run.returncode
        except subprocess.TimeoutExpired:
            print(f"run_platform_layer_tests: no end after {TIMEOUT_SECONDS} s", file=sys.stderr)
            status = 1
    finally:
        subprocess.run(["wineserver", "--kill"], timeout=60, check=False, **quiet)
        # rmtree removes the links of dosdevices/ (z: is the host's root) without
        # following them.
        shutil.rmtree(folder, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
