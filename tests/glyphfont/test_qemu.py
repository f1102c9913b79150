"""glyphfont on the Linux console of a qemu-booted Debian kernel: the font read back
with KD_FONT_OP_GET (by console_font_check, over the serial line) holds the sixteen
reduced glyphs at the positions the console's Unicode map gives their characters,
the rest of the 8x8 font and of its map as the font file has them, 80 by 50, and a
blank screen. The font file is decoded here with Python's own gzip reader."""

import gzip
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from glyph_table import GLYPHS, REDUCED  # noqa: E402
from qemu_machine import FONT_PATH, build_initramfs, qemu_command  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def font_file():
    """The PSF 1 file: glyph rows and the set of (unicode, position) pairs."""
    data = gzip.open(FONT_PATH).read()
    assert data[:2] == b"\x36\x04" and data[2] & 1 and data[3] == 8
    glyphs = [data[4 + 8 * i:12 + 8 * i] for i in range(512)]
    pairs, at = set(), 4 + 512 * 8
    for position in range(512):
        in_sequence = False
        while True:
            (value,) = struct.unpack_from("<H", data, at)
            at += 2
            if value == 0xFFFF:
                break
            if value == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                pairs.add((value, position))
    return glyphs, pairs


def boot():
    with tempfile.TemporaryDirectory(prefix="glyphfont-qemu-") as folder:
        initramfs = os.path.join(folder, "initramfs.cpio")
        build_initramfs(initramfs, os.environ["GLYPHFONT"], os.environ["CONSOLE_FONT_CHECK"])
        result = subprocess.run(qemu_command(initramfs), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
    return result.stdout.decode("latin-1").replace("\r", "")


def main():
    output = boot()
    lines = output.split("\n")
    report = {"GLYPH": {}, "MAP": set(), "STDERR": []}
    for line in lines:
        words = line.split()
        if not words:
            continue
        if words[0] == "GLYPH" and len(words) == 3:
            report["GLYPH"][int(words[1])] = bytes.fromhex(words[2])
        elif words[0] == "MAP" and len(words) == 3:
            report["MAP"].add((int(words[1]), int(words[2])))
        elif words[0] == "STDERR":
            report["STDERR"].append(line)
        elif words[0] in ("STATUS", "FONT", "SIZE", "SCREEN", "END"):
            report[words[0]] = words[1:]
    if "END" not in report:
        print(output[-3000:])
        sys.exit("FAIL: the machine did not report the console's state")

    check(report["STATUS"] == ["0"], f"glyphfont ended with status {report['STATUS']}")
    check(report["STDERR"] == [], f"glyphfont wrote to standard error: {report['STDERR']}")
    check(report["FONT"] == ["8", "8", "512"], f"font {report['FONT']}, not 8x8 with 512 glyphs")
    check(report["SIZE"] == ["80", "50"], f"console size {report['SIZE']}, not 80 50")
    check(report["SCREEN"] == ["0", "0", "0"],
          f"screen: {report['SCREEN']} (non-blank cells, cursor column, row), not blank")

    glyphs, file_pairs = font_file()
    mapped = {position for _, position in file_pairs}
    changed = set()
    for code, _rows in GLYPHS:
        unicode = ord(bytes([code]).decode("cp437"))
        positions = sorted(p for u, p in report["MAP"] if u == unicode)
        in_file = sorted(p for u, p in file_pairs if u == unicode)
        if in_file:
            check(positions == in_file, f"U+{unicode:04X}: map gives {positions}, the font {in_file}")
        else:
            # A character the font does not show gets a glyph that showed nothing.
            check(len(positions) == 1 and positions[0] not in mapped,
                  f"U+{unicode:04X} (code {code:02X}): positions {positions} are not one free glyph")
        for position in positions:
            changed.add(position)
            got = report["GLYPH"].get(position, b"")
            check(got[:16] == REDUCED[code] + bytes(8),
                  f"code {code:02X} at {position}: {got[:16].hex()}, expected {REDUCED[code].hex()}")
    added = report["MAP"] - file_pairs
    check(report["MAP"] >= file_pairs, "entries of the font's Unicode map are missing")
    check(added == {(0x2261, p) for u, p in added if u == 0x2261} and len(added) == 1,
          f"Unicode map entries added beyond one for U+2261: {sorted(added)}")
    untouched = 0
    for position in range(512):
        if position in changed:
            continue
        got = report["GLYPH"].get(position, b"")
        check(got[:8] == glyphs[position], f"glyph {position} changed: {got[:8].hex()}")
        untouched += 1

    if failures:
        for message in failures:
            print("FAIL:", message)
        sys.exit(1)
    print(f"glyphfont on the qemu console: 16 glyphs, {untouched} glyphs untouched, "
          f"{len(report['MAP'])} map entries, 80x50, blank screen")


main()
