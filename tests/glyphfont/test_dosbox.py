"""GLYPHFON.COM in DOSBox: the character generator read back from VGA plane 2, the
BIOS data area and the screen after the run, and the interrupt 10h calls it made.

One DOSBox session runs, in a folder of its own: REFMODE (mode 3 and the ROM 8x8
font only) and READBACK into REF.BIN; GLYPHFON under INT10LOG into CALLS.BIN; then
GLYPHFON alone and READBACK into FONT.BIN. DOSBox itself always ends with status 0,
so the batch file writes the errorlevels into files."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from glyph_table import GLYPHS, REDUCED  # noqa: E402

DOS_PROGRAMS = os.environ["DOS_PROGRAMS"]
TEST_FOLDER = os.environ["TEST_FOLDER"]

BATCH = r"""@echo off
REFMODE.COM
READBACK.COM REF.BIN
INT10LOG.COM CALLS.BIN GLYPHFON.COM > LOGOUT.TXT
if errorlevel 1 goto logfailed
echo 0> LOGSTAT.TXT
GLYPHFON.COM > STDOUT.TXT
if errorlevel 1 goto failed
READBACK.COM FONT.BIN
echo 0> STATUS.TXT
goto end
:logfailed
echo 1> LOGSTAT.TXT
goto end
:failed
READBACK.COM FONT.BIN
echo 1> STATUS.TXT
:end
"""

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run_dosbox(folder):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run(
        ["timeout", "60", "dosbox", "-conf", os.path.join(TEST_FOLDER, "dosbox.conf"),
         "-c", "mount c " + folder, "-c", "c:", "-c", "call RUN.BAT", "-c", "exit"],
        cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, timeout=90, check=False)


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        sys.exit(f"FAIL: {name} was not written: a program did not run in DOSBox")
    with open(path, "rb") as f:
        return f.read()


def split_readback(data):
    """READBACK.COM's file: 256 patterns of 32 bytes, the BIOS data area, the screen."""
    assert len(data) == 8192 + 256 + 8000, len(data)
    font = [data[code * 32:code * 32 + 32] for code in range(256)]
    return font, data[8192:8448], data[8448:]


def check_calls(log):
    count, status = struct.unpack_from("<HH", log)
    check(status == 0, f"GLYPHFON.COM under the logger ended with status {status}")
    check(count == 18, f"{count} interrupt 10h calls, not 18")
    calls = []
    for index in range(count):
        record = log[4 + 32 * index:4 + 32 * index + 32]
        ax, bx, cx, dx, bp, es = struct.unpack_from("<6H", record)
        calls.append((ax, bx, cx, dx, bp, es, record[12:28]))
    if count < 2:
        return
    check(calls[0][0] == 0x0003, f"call 1: AX = {calls[0][0]:04X}, not 0003 (set mode 3)")
    check(calls[1][0] == 0x1112 and calls[1][1] & 0xFF == 0,
          f"call 2: AX = {calls[1][0]:04X} BL = {calls[1][1] & 0xFF:02X}, not 1112h, block 0")
    for number, (code, _rows) in enumerate(GLYPHS):
        if 2 + number >= count:
            break
        ax, bx, cx, dx, bp, es, pattern = calls[2 + number]
        where = f"call {3 + number} (character {code:02X})"
        check((ax, bx, cx, dx) == (0x1100, 0x1000, 1, code),
              f"{where}: AX {ax:04X} BX {bx:04X} CX {cx:04X} DX {dx:04X}, "
              f"not 1100 1000 0001 {code:04X}")
        check(pattern == REDUCED[code] + bytes(8),
              f"{where}: ES:BP = {es:04X}:{bp:04X} holds {pattern.hex()}")


def main():
    folder = tempfile.mkdtemp(prefix="glyphfont-dosbox-")
    try:
        for name in ["GLYPHFON.COM", "READBACK.COM", "INT10LOG.COM", "REFMODE.COM"]:
            shutil.copy(os.path.join(DOS_PROGRAMS, name), folder)
        with open(os.path.join(folder, "RUN.BAT"), "w", newline="\r\n") as f:
            f.write(BATCH)
        run_dosbox(folder)

        check(read(folder, "LOGSTAT.TXT").strip() == b"0", "GLYPHFON.COM under the logger: errorlevel not 0")
        check(read(folder, "STATUS.TXT").strip() == b"0", "GLYPHFON.COM: errorlevel not 0")
        check(read(folder, "STDOUT.TXT") == b"", "GLYPHFON.COM wrote to standard output")
        check(read(folder, "LOGOUT.TXT") == b"", "GLYPHFON.COM wrote to standard output under the logger")
        check_calls(read(folder, "CALLS.BIN"))

        reference, reference_bios, _ = split_readback(read(folder, "REF.BIN"))
        font, bios, screen = split_readback(read(folder, "FONT.BIN"))
        check(reference_bios[0x84] == 49 and reference_bios[0x85] == 8,
              "the reference run did not get 50 rows of 8 scan lines")
        check(bios[0x49] == 3, f"video mode {bios[0x49]}, not 3")
        check(bios[0x84] + 1 == 50, f"{bios[0x84] + 1} rows, not 50")
        check(bios[0x85] == 8, f"character height {bios[0x85]}, not 8")
        check(bios[0x50:0x52] == b"\0\0", "the cursor moved: something was written on the screen")
        cells = {(screen[i], screen[i + 1]) for i in range(0, len(screen), 2)}
        check(cells == {(0x20, 0x07)}, f"the screen is not blank: {sorted(cells)[:5]}")

        for code in range(256):
            if code in REDUCED:
                # Rows 1-8 the reduced glyph, rows 9-16 the zeros handed over with
                # it, rows 17-32 (not written by a 16-byte pattern) as before.
                expected = REDUCED[code] + bytes(8) + reference[code][16:]
            else:
                expected = reference[code]
            check(font[code] == expected,
                  f"character {code:02X}: {font[code][:16].hex()}, expected {expected[:16].hex()}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    if failures:
        for message in failures:
            print("FAIL:", message)
        sys.exit(1)
    print("GLYPHFON.COM in DOSBox: 18 calls in order, 16 glyphs, 240 ROM characters, 80x50, blank screen")


main()
