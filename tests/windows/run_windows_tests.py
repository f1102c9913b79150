#!/usr/bin/python3
"""Runs a test program of the Windows build under Wine, in a Wine prefix of its own.

    run_windows_tests.py PROGRAM.exe [arguments for it, such as --gtest_filter=...]

TXT2PCX_WINDOWS_BUILD names the Windows build folder (scripts/build-windows.sh); the test
program is tests/PROGRAM.exe there. The prefix, in a fresh temporary folder, maps
a second drive onto a folder of its own, so that a test can select another drive and come
back; it is removed afterwards. The exit status is the test program's.
"""
import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine import WinePrefix  # noqa: E402

SECOND_DRIVE = "Y"
TIMEOUT_SECONDS = 300


def fail(message):
    print(f"run_windows_tests: {message}", file=sys.stderr)
    sys.exit(2)


def main():
    build = os.environ.get("TXT2PCX_WINDOWS_BUILD")
    if not build:
        fail("TXT2PCX_WINDOWS_BUILD (the Windows build folder) is not set")
    if len(sys.argv) < 2:
        fail("name the test program (platform_layer_tests.exe, txt2pcx_unit_tests.exe)")
    program = os.path.join(os.path.abspath(build), "tests", sys.argv[1])
    if not os.path.isfile(program):
        fail(f"{program} is missing: build it with scripts/build-windows.sh")
    for tool in ("wine", "wineboot", "wineserver"):
        if shutil.which(tool) is None:
            fail(f"{tool} is missing (scripts/deps/windows.list)")

    # Stopped from outside (a ctest time-out): the prefix is still shut down and removed.
    # While it is being made the stop only is noted, since its folder is not known yet.
    stopped = []
    signal.signal(signal.SIGTERM, lambda number, frame: stopped.append(number))
    wine = WinePrefix()
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    try:
        if stopped:
            return 128 + stopped[0]
        drive_folder = os.path.join(wine.folder, "second-drive")
        os.mkdir(drive_folder)
        wine.map_drive(SECOND_DRIVE, drive_folder)
        env = dict(wine.env, TXT2PCX_SECOND_DRIVE=SECOND_DRIVE + ":")
        try:
            # The test's report goes straight to our own output.
            return subprocess.run(wine.command(program, *sys.argv[2:]), env=env, stdin=subprocess.DEVNULL,
                                  timeout=TIMEOUT_SECONDS, check=False).returncode
        except subprocess.TimeoutExpired:
            print(f"run_windows_tests: no end after {TIMEOUT_SECONDS} s", file=sys.stderr)
            return 1
    finally:
        # wineserver --kill, then the folder goes; dosdevices/z: (the host's root) is
        # removed as a link, never followed.
        wine.close()


if __name__ == "__main__":
    sys.exit(main())
