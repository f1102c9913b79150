#!/usr/bin/python3
"""Makes the README's two pictures of glyphfont at work, from docs/glyphfont-demo.txt:
docs/images/glyphfont-dosbox.png (GLYPHFON.COM in DOSBox under Xvfb; DOSBox writes a
PNG on ctrl+F5, sent with xdotool) and docs/images/glyphfont-console.png (glyphfont
on the Linux console in qemu; the monitor's screendump). Run from
scripts/glyphfont-screenshots.sh, which builds the programs first."""

import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "glyphfont"))
from qemu_machine import build_initramfs, qemu_command  # noqa: E402

from PIL import Image  # noqa: E402

BUILD = os.path.join(ROOT, os.environ.get("BUILD_DIR", "build"))
IMAGES = os.path.join(ROOT, "docs", "images")
DEMO = os.path.join(ROOT, "docs", "glyphfont-demo.txt")


def dosbox_screenshot():
    folder = tempfile.mkdtemp(prefix="glyphfont-shot-")
    xvfb = None
    dosbox = None
    try:
        shutil.copy(os.path.join(BUILD, "dos", "GLYPHFON.COM"), folder)
        with open(DEMO, encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(folder, "DEMO.TXT"), "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("cp437"))
        with open(os.path.join(folder, "SHOW.BAT"), "w", newline="\r\n") as f:
            f.write("@echo off\nGLYPHFON.COM\ntype DEMO.TXT\n")
        # A copy of the configuration beside the pictures: DOSBox resolves the
        # relative capture folder next to it.
        shutil.copy(os.path.join(ROOT, "tests", "glyphfont", "dosbox.conf"), folder)
        display = ":73"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(1)
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        dosbox = subprocess.Popen(["dosbox", "-conf", os.path.join(folder, "dosbox.conf"),
                                   "-c", "mount c " + folder, "-c", "c:", "-c", "call SHOW.BAT"],
                                  cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(3)
        windows = subprocess.run(["xdotool", "search", "--name", "DOSBox"], env=env,
                                 capture_output=True, text=True).stdout.split()
        for window in windows[:1]:
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=False)
            subprocess.run(["xdotool", "mousemove", "--window", window, "10", "10"], env=env, check=False)
        subprocess.run(["xdotool", "key", "ctrl+F5"], env=env, check=True)
        for _ in range(50):
            pictures = glob.glob(os.path.join(folder, "capture", "*.png"))
            if pictures:
                break
            time.sleep(0.2)
        else:
            sys.exit("DOSBox wrote no screenshot")
        time.sleep(0.5)
        Image.open(pictures[0]).convert("RGB").save(os.path.join(IMAGES, "glyphfont-dosbox.png"),
                                                    optimize=True)
    finally:
        for process in (dosbox, xvfb):
            if process:
                process.terminate()
                process.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)


def console_screenshot():
    folder = tempfile.mkdtemp(prefix="glyphfont-shot-")
    try:
        initramfs = os.path.join(folder, "initramfs.cpio")
        build_initramfs(initramfs, os.path.join(BUILD, "tests", "glyphfont", "glyphfont_static"),
                        os.path.join(BUILD, "tests", "glyphfont", "console_font_check"),
                        [("demo.txt", DEMO)])
        monitor_path = os.path.join(folder, "monitor")
        qemu = subprocess.Popen(
            qemu_command(initramfs, "HOLD_FOR_SCREENDUMP=1",
                         ["-monitor", f"unix:{monitor_path},server,nowait"]),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        for line in qemu.stdout:
            if line.strip() == b"READY":
                break
        else:
            sys.exit("the machine did not get ready")
        time.sleep(1)
        dump = os.path.join(folder, "screen.ppm")
        monitor = socket.socket(socket.AF_UNIX)
        monitor.connect(monitor_path)
        monitor.sendall(f"screendump {dump}\n".encode())
        for _ in range(50):
            if os.path.exists(dump) and os.path.getsize(dump) > 0:
                break
            time.sleep(0.2)
        time.sleep(0.5)
        monitor.sendall(b"quit\n")
        qemu.wait(timeout=30)
        Image.open(dump).convert("RGB").save(os.path.join(IMAGES, "glyphfont-console.png"),
                                             optimize=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


os.makedirs(IMAGES, exist_ok=True)
dosbox_screenshot()
console_screenshot()
print("wrote", os.path.join(IMAGES, "glyphfont-dosbox.png"), "and glyphfont-console.png")
