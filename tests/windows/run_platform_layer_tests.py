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
import subprocess
import sys
import tempfile

SECOND_DRIVE = "y:"
TIMEOUT_SECONDS = 600


def fail(message):
    print(f"run_platform_layer_tests: {message}", file=sys.stderr)
    sys.exit(2)


def main():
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
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        # No Mono or Gecko installer is offered for a new prefix.
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "TXT2PCX_SECOND_DRIVE": SECOND_DRIVE[0].upper() + ":",
    })
    # Headless: no window for the set-up of the prefix.
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    quiet = {"env": env, "stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
             "stderr": subprocess.DEVNULL}
    try:
        # The prefix is made first: Wine only fills in dosdevices/ (c:, z:) when it
        # creates that folder itself, so the second drive is added afterwards.
        subprocess.run(["wineboot", "--init"], timeout=TIMEOUT_SECONDS, check=False, **quiet)
        subprocess.run(["wineserver", "-w"], timeout=TIMEOUT_SECONDS, check=False, **quiet)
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
        subprocess.run(["wineserver", "-k"], timeout=60, check=False, **quiet)
        # rmtree removes the links of dosdevices/ (z: is the host's root) without
        # following them.
        shutil.rmtree(folder, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
