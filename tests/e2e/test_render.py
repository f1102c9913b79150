"""txt2pcx end to end, the drawing pass: texts rendered into PCX files, read back by two
decoders we did not write (Pillow and netpbm's pcxtoppm), and the failures of the PCX file."""
import os
import subprocess
import sys
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_support import check_old_picture_kept_on_a_small_disk, run_on_a_small_disk  # noqa: E402
from support import (TXT2PCX, as_nobody, install_program, read, report, run, run_with_text_changed,  # noqa: E402
                     scratch, write)

Image.MAX_IMAGE_PIXELS = None
NETPBM_LIMIT = 32767  # pcxtoppm reads the window as signed 16-bit numbers

# Cells of 3 by 3 dots. '-' is a stroke of code 1 in its own cell; '|' reaches one row up
# and one down with code 2, so that bars on neighbouring lines add to 4 and a bar over a
# stroke adds to 3 or 5: those sums draw a crossing.
STROKES = (b"; strokes\r\n% 1 1\r\n"
           b"#45 0 0 0 0 1\r\n"
           b"#124 0 0 -1 1 2 2 2\r\n"
           b"'   '\r\n'   '\r\n'   '\r\n> 0\r\n"
           b"'   '\r\n'###'\r\n'   '\r\n> 1 0\r\n"
           b"' # '\r\n' # '\r\n' # '\r\n> 2 4 6 0\r\n"
           b"' # '\r\n'###'\r\n' # '\r\n> 3 5 7 0\r\n")

STROKES_TEXT = b"-|--|--\r\n |  -\r\n"

# 7 cells of 3 dots: 21 dots, 3 bytes a line (an odd count). Canvas rows of cells, top
# down: bars only; strokes and bars; a bar over a bar (sum 4) and a stroke under a bar
# (sum 3); the foot of the second line's bar.
STROKES_IMAGE = [row.replace(" ", "") for row in [
    "... .#. ... ... .#. ... ...",
    "... .#. ... ... .#. ... ...",
    "... .#. ... ... .#. ... ...",
    "... .#. ... ... .#. ... ...",
    "### .#. ### ### .#. ### ###",
    "... .#. ... ... .#. ... ...",
    "... .#. ... ... .#. ... ...",
    "... .#. ... ... ### ... ...",
    "... .#. ... ... .#. ... ...",
    "... .#. ... ... ... ... ...",
    "... .#. ... ... ... ... ...",
    "... .#. ... ... ... ... ...",
]]


def pillow_rows(path):
    with Image.open(path) as image:
        if image.mode != "1":
            raise AssertionError("Pillow reads mode %s" % image.mode)
        width, height = image.size
        pixels = image.load()
        return [''.join('#' if pixels[x, y] else '.' for x in range(width)) for y in range(height)]


def netpbm_rows(path):
    """pcxtoppm applies the header's palette: entry 1 must be white, entry 0 black."""
    done = subprocess.run(["pcxtoppm", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    data = done.stdout
    fields, at = [], 0
    while len(fields) < 4:  # P6, width, height, maximum, each ended by one blank
        end = at
        while data[end] not in b" \t\r\n":
            end += 1
        fields.append(data[at:end])
        at = end + 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError("unexpected pcxtoppm header %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at:]
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            rgb = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
            row.append({b"\xff\xff\xff": "#", b"\x00\x00\x00": "."}.get(rgb, "?"))
        rows.append(''.join(row))
    return rows


def inverted(rows):
    return [row.translate(str.maketrans("#.", ".#")) for row in rows]


class Rendering(unittest.TestCase):
    def setUp(self):
        self.work = scratch(self)
        self.font = os.path.join(self.work, "f.def")

    def render(self, font, text, *extra):
        write(self.font, font)
        write(os.path.join(self.work, "t.txt"), text)
        return run(TXT2PCX, "t.txt", "o.pcx", self.font, *extra, cwd=self.work)

    def assertImage(self, expected, decoders=(pillow_rows, netpbm_rows)):
        path = os.path.join(self.work, "o.pcx")
        for decode in decoders:
            with self.subTest(decoder=decode.__name__):
                self.assertEqual(decode(path), expected)

    def test_strokes_and_crossings(self):
        status, out, err = self.render(STROKES, STROKES_TEXT)
        self.assertEqual((status, out, err), (0, report(7, 2, 3, 3, 21, 12), b""))
        self.assertImage(STROKES_IMAGE)
        header = read(os.path.join(self.work, "o.pcx"))[:128]
        self.assertEqual(header[66:68], b"\x03\x00")  # bytes per line: odd, and read right

    def test_invert_flips_every_dot(self):
        status, out, _ = self.render(STROKES, STROKES_TEXT, "/i")
        self.assertEqual((status, out), (0, report(7, 2, 3, 3, 21, 12)))
        self.assertImage(inverted(STROKES_IMAGE))

    def test_pitches_of_zero_add_every_character_into_one_cell(self):
        # '-' and '|' twice on three lines, all into the same 3 cell rows: sums 2+2=4 over
        # the strokes' 1+1+1 = 3 in the middle row gives 7, a crossing.
        status, out, _ = self.render(STROKES.replace(b"% 1 1", b"% 0 0"), b"-|\r\n-\r\n|-")
        self.assertEqual((status, out), (0, report(2, 3, 3, 3, 3, 9)))
        self.assertImage([".#."] * 3 + [".#.", "###", ".#."] + [".#."] * 3)

    def test_an_empty_text_with_pitches_of_zero_gives_a_black_image_of_its_announced_size(self):
        status, out, _ = self.render(STROKES.replace(b"% 1 1", b"% 0 0"), b"")
        self.assertEqual((status, out), (0, report(0, 0, 3, 3, 3, 9)))
        self.assertImage(["..."] * 9)

    def test_images_without_dots(self):
        # No decoder reads these; the header announces them and no scanline has a byte.
        rows = [
            (b"'' '' > 0", 0, 2, b"\xff\xff\x03\x00"),   # rows of no dots: zero width
            (b"#65 0 0 0 0 1", 0, 0, b"\xff\xff\xff\xff"),  # no set at all: zero height too
        ]
        for font, dot_width, dot_height, window in rows:
            with self.subTest(font=font):
                status, out, _ = self.render(font, b"AA\r\nA")
                self.assertEqual((status, out), (0, report(2, 2, dot_width, dot_height, 0, 2 * dot_height)))
                pcx = read(os.path.join(self.work, "o.pcx"))
                self.assertEqual(len(pcx), 128)
                self.assertEqual(pcx[8:12], window)
                self.assertEqual(pcx[66:68], b"\x00\x00")

    def test_wide_lines_and_blank_lines(self):
        # Cells of 5 by 2 dots; 'a' fills its cell. Lines 2 apart leave a zero row between.
        font = b"% 1 2 #97 0 0 0 0 1 '' '' > 0 '#####' '# # #' > 1 0"
        status, out, _ = self.render(font, b"a a\r\n\r\naa")
        self.assertEqual((status, out), (0, report(3, 3, 5, 2, 15, 10)))
        expected = ["#####.....#####", "#.#.#.....#.#.#"] + ["." * 15] * 6 + ["##########.....",
                                                                               "#.#.##.#.#....."]
        self.assertImage(expected)

    def test_wide_images(self):
        # Cells of 3 dots: 6,999 characters are 20,997 dots in 2,625 bytes a line (odd, with
        # 3 fill dots); 21,845 are 65,535 dots, the widest image, beyond pcxtoppm.
        font = b"#120 0 0 0 0 1 '   ' '   ' > 0 '# #' ' # ' > 1 0"
        cell = {ord("x"): ("#.#", ".#."), ord(" "): ("...", "...")}
        for length, decoders in ((6999, (pillow_rows, netpbm_rows)), (21845, (pillow_rows,))):
            with self.subTest(length=length):
                text = (b"x x" * length)[:length - 2] + b"xx"
                status, out, _ = self.render(font, text)
                self.assertEqual((status, out), (0, report(length, 1, 3, 2, 3 * length, 2)))
                expected = [''.join(cell[c][r] for c in text) for r in (0, 1)]
                self.assertImage(expected, decoders)


class OddLineLengths(unittest.TestCase):
    """Both decoders read every cell width from 1 to 31 dots right, odd bytes per line included."""

    def test_widths(self):
        work = scratch(self)
        for width in range(1, 32):
            with self.subTest(width=width):
                # One cell of `width` dots whose rows are the alternating and the full row.
                alternating = ''.join('#' if i % 3 != 1 else ' ' for i in range(width))
                font = b"'%s' '%s' > 0" % (alternating.encode(), b"#" * width)
                write(os.path.join(work, "f.def"), font)
                write(os.path.join(work, "t.txt"), b"a")
                status, _, _ = run(TXT2PCX, "t.txt", "o.pcx", os.path.join(work, "f.def"), cwd=work)
                self.assertEqual(status, 0)
                expected = [alternating.replace(" ", "."), "#" * width]
                path = os.path.join(work, "o.pcx")
                self.assertEqual(pillow_rows(path), expected)
                self.assertEqual(netpbm_rows(path), expected)


class PcxFailures(unittest.TestCase):
    def setUp(self):
        self.work = scratch(self)
        self.font = write(os.path.join(self.work, "f.def"), STROKES)
        self.text = write(os.path.join(self.work, "t.txt"), STROKES_TEXT)
        self.report = report(7, 2, 3, 3, 21, 12)

    def run_here(self, pcx, program=TXT2PCX, prefix=(), font=None):
        return run(*prefix, program, "t.txt", pcx, font or self.font, cwd=self.work)

    def test_a_missing_directory(self):
        self.assertEqual(self.run_here("missing/o.pcx"),
                         (3, self.report + b"Filename: 'missing/o.pcx'. Path not found.\r\n", b""))
        self.assertFalse(os.path.exists(os.path.join(self.work, "missing")))

    def test_a_read_only_file_is_left_as_it_was(self):
        # The program runs as an unprivileged user, from a copy it may execute.
        program = install_program(os.path.join(self.work, "bin"))
        os.chmod(os.path.join(self.work, "bin"), 0o755)
        locked = write(os.path.join(self.work, "locked.pcx"), b"keep me")
        os.chmod(locked, 0o444)
        self.assertEqual(self.run_here("locked.pcx", program=program, prefix=as_nobody()),
                         (5, self.report + b"Filename: 'locked.pcx'. File access denied.\r\n", b""))
        self.assertEqual(read(locked), b"keep me")

    def test_a_full_disk(self):
        # "/dev/full" itself would get ".pcx" added: a link in its place finds the device.
        os.symlink("/dev/full", os.path.join(self.work, "full.pcx"))
        self.assertEqual(self.run_here("full.pcx"),
                         (101, self.report + b"Filename: 'full.pcx'. Disk write error.\r\n", b""))

    def test_a_disk_that_fills_while_the_image_is_written(self):
        # A 64 KB tmpfs; 300 lines of 300 strokes and bars in no order: about 200 KB encoded.
        text = b"".join(bytes(b"-| "[(i * 7 + j * j * 3 + i * j) % 3] for j in range(300)) + b"\r\n"
                        for i in range(300))
        write(self.text, text)
        done = run_on_a_small_disk(self, self.work, TXT2PCX, ["t.txt", "small/o.pcx", self.font], "o.pcx")
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (101, report(300, 300, 3, 3, 900, 906)
                          + b"Filename: 'small/o.pcx'. Disk write error.\r\n", b""))
        # The earlier picture stays byte for byte, and no part is left beside it.
        check_old_picture_kept_on_a_small_disk(self, self.work, "o.pcx")
        self.assertEqual(self.run_here("whole.pcx")[0], 0)
        self.assertGreater(len(read(os.path.join(self.work, "whole.pcx"))), 65536)

    def test_an_input_named_as_the_pcx_file_is_not_destroyed(self):
        before_text, before_font = read(self.text), read(self.font)
        denied = b"File access denied.\r\n"
        for pcx, which in [("t.txt", b"text"), ("./t.txt", b"text"), (self.text, b"text"),
                           ("f.def", b"definition file"), (self.font, b"definition file")]:
            with self.subTest(pcx=pcx):
                self.assertEqual(self.run_here(pcx),
                                 (5, self.report + b"Filename: '%s'. " % pcx.encode() + denied,
                                  b"txt2pcx: %s: the %s and the picture are the same file\n" % (pcx.encode(), which)))
        os.link(self.text, os.path.join(self.work, "linked.txt"))
        self.assertEqual(self.run_here("linked.txt")[0], 5)
        self.assertEqual((read(self.text), read(self.font)), (before_text, before_font))

    def test_a_relative_definition_file_is_the_one_beside_the_program(self):
        # "f.def" is looked up beside the program: the PCX file may be called f.def in the
        # start directory, but not the definition file's path seen from there.
        program = install_program(os.path.join(self.work, "bin"))
        beside = write(os.path.join(self.work, "bin", "f.def"), STROKES)
        os.remove(self.font)
        self.assertEqual(self.run_here("f.def", program=program, font="f.def")[0], 0)
        self.assertEqual(self.run_here("bin/f.def", program=program, font="f.def"),
                         (5, self.report + b"Filename: 'bin/f.def'. File access denied.\r\n",
                          b"txt2pcx: bin/f.def: the definition file and the picture are the same file\n"))
        self.assertEqual(read(beside), STROKES)
        self.assertEqual(pillow_rows(os.path.join(self.work, "f.def")), STROKES_IMAGE)


class ChangedText(unittest.TestCase):
    """The text file changes between the two passes (run_with_text_changed): written to
    in place it ends the run (110) before the picture is replaced; saved by rename, the
    version measured is the one drawn."""

    def run_changed(self, first, second, by_rename=False):
        work = scratch(self)
        font = write(os.path.join(work, "f.def"), STROKES)
        text = write(os.path.join(work, "t.txt"), first)
        status, out, err = run_with_text_changed(self, [TXT2PCX, "t.txt", "o.pcx", font], work, text, second,
                                                 by_rename=by_rename)
        return status, out, err, os.path.join(work, "o.pcx")

    def test_a_text_that_grew_or_shrank_ends_the_run(self):
        for second in (b"-|--|--|||-\r\n |  -  ||||\r\n||||\r\n", b"-"):
            status, out, err, pcx = self.run_changed(STROKES_TEXT, second)
            self.assertEqual((status, out, err),
                             (110, report(7, 2, 3, 3, 21, 12) + b"Filename: 't.txt'. Text changed while it was drawn.\r\n",
                              b"txt2pcx: t.txt: was written to while it was drawn; the picture was not replaced\n"))
            self.assertFalse(os.path.exists(pcx))

    def test_a_text_saved_by_rename_is_drawn_as_measured(self):
        status, out, err, pcx = self.run_changed(STROKES_TEXT, b"-", by_rename=True)
        self.assertEqual((status, out, err), (0, report(7, 2, 3, 3, 21, 12), b""))
        self.assertEqual(pillow_rows(pcx), STROKES_IMAGE)
        self.assertEqual(netpbm_rows(pcx), STROKES_IMAGE)


if __name__ == "__main__":
    unittest.main()
