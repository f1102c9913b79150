"""txt2pcx end to end, PNG pictures: a picture name ending in ".png" (any case) gives a
one-bit greyscale PNG with the dots of the PCX picture of the same text, read by three
decoders we did not write (Pillow, GraphicsMagick, netpbm's pngtopam), with the PCX
run's report, error lines and statuses."""
import os
import random
import struct
import subprocess
import sys
import unittest
import zlib

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_support import fill_a_small_disk  # noqa: E402
from support import (DEFINITION_FILES, SOURCE_DIR, TXT2PCX, SmallPictureRuns,  # noqa: E402
                     install_program, read, report, run, scratch, write)

Image.MAX_IMAGE_PIXELS = None
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def pillow_dots(path):
    """(width, height, one byte per dot: 1 white, 0 black)."""
    with Image.open(path) as image:
        grey = image.convert("L")
        return image.size + (bytes(1 if v else 0 for v in grey.tobytes()),)


def netpbm_dots(data):
    """A P4 (bit 1 black) or P5 (grey) file as (width, height, dots as pillow_dots)."""
    fields, at = [], 0
    while len(fields) < (3 if data[:2] == b"P4" else 4):
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1  # the one blank after the header
    width, height = int(fields[1]), int(fields[2])
    if fields[0] == b"P5":
        return width, height, bytes(1 if v else 0 for v in data[at:at + width * height])
    row_bytes = (width + 7) // 8
    dots = bytearray()
    for y in range(height):
        row = data[at + y * row_bytes:at + (y + 1) * row_bytes]
        dots.extend(0 if row[x // 8] & (0x80 >> (x % 8)) else 1 for x in range(width))
    return width, height, bytes(dots)


def graphicsmagick_dots(path):
    return netpbm_dots(subprocess.run(["gm", "convert", path, "pgm:-"], capture_output=True, check=True).stdout)


def pngtopam_dots(path):
    return netpbm_dots(subprocess.run(["pngtopam", path], capture_output=True, check=True).stdout)


def chunks(data):
    """The PNG file's chunks as (type, data), each CRC checked."""
    assert data[:8] == PNG_SIGNATURE, data[:8]
    found, at = [], 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert crc == zlib.crc32(kind + body), kind
        found.append((kind, body))
        at += 12 + length
    return found


class Pictures(unittest.TestCase):
    """The PNG holds the PCX picture's dots, for every decoder."""

    def setUp(self):
        self.work = scratch(self)

    def both(self, text, font, *extra):
        """Renders text as o.pcx and as o.png; checks that both runs report alike and
        that every decoder reads the PNG as Pillow reads the PCX file."""
        write(os.path.join(self.work, "t.txt"), text)
        runs = {name: run(TXT2PCX, "t.txt", name, font, *extra, cwd=self.work) for name in ("o.pcx", "o.png")}
        self.assertEqual(runs["o.png"], runs["o.pcx"])
        self.assertEqual((runs["o.png"][0], runs["o.png"][2]), (0, b""))
        png = os.path.join(self.work, "o.png")
        expected = pillow_dots(os.path.join(self.work, "o.pcx"))
        for decode in (pillow_dots, graphicsmagick_dots, pngtopam_dots):
            with self.subTest(decoder=decode.__name__):
                self.assertEqual(decode(png), expected)
        return read(png)

    def test_the_examples_with_each_shipped_definition_file_with_and_without_invert(self):
        examples = os.path.join(SOURCE_DIR, "examples")
        names = sorted(name for name in os.listdir(examples) if name.endswith(".txt"))
        self.assertTrue(names)
        for name in names:
            for font in DEFINITION_FILES:
                for extra in [(), ("/i",)]:
                    with self.subTest(example=name, font=os.path.basename(font), extra=extra):
                        self.both(read(os.path.join(examples, name)), font, *extra)

    def test_every_cell_width_from_1_to_31_dots_with_an_empty_band(self):
        # Lines 2 apart leave a band row of no glyph between them.
        for width in range(1, 32):
            with self.subTest(width=width):
                font = write(os.path.join(self.work, "f.def"),
                             b"% 1 2\r\n'" + b"*" * width + b"'\r\n' '\r\n> 0\r\n"
                             b"#97 0 0 0 0 1\r\n'" + b"* " * (width // 2) + b"*" * (width % 2) + b"'\r\n'"
                             + b"*" * width + b"'\r\n> 1 0\r\n")
                self.both(b"ab a\r\n\r\nba\r\n", font)

    def test_a_picture_20000_dots_wide(self):
        # 5,000 cells of 4 dots: 20,000 dots, 2,500 bytes a row; random cells, so no
        # two rows of a band repeat.
        font = write(os.path.join(self.work, "f.def"),
                     b"#120 0 0 0 0 1\r\n'    '\r\n'    '\r\n> 0\r\n'#  #'\r\n' ## '\r\n> 1 0\r\n")
        picker = random.Random(12)
        text = b"\r\n".join(bytes(picker.choice(b"x ") for _ in range(5000)) for _ in range(3))
        self.both(text, font)

    def test_the_file_is_one_bit_greyscale_without_interlace_at_the_resolution_of_the_pcx_file(self):
        # Cells of 8 by 16 dots, one character per 1/20 inch: 160 dots per inch across
        # and 320 down, which are 6,299 and 12,598 dots per metre. The text of 3 by 3
        # characters has two cells of paper either side and one above and below.
        data = self.both(b"+-+\r\n| |\r\n+-+\r\n", DEFINITION_FILES[0])
        found = chunks(data)
        self.assertEqual([kind for kind, _ in found[:2]], [b"IHDR", b"pHYs"])
        self.assertEqual(found[0][1], struct.pack(">IIBBBBB", 56, 80, 1, 0, 0, 0, 0))
        self.assertEqual(found[1][1], struct.pack(">IIB", 6299, 12598, 1))
        self.assertEqual({kind for kind, _ in found[2:-1]}, {b"IDAT"})
        self.assertEqual(found[-1], (b"IEND", b""))
        pcx = read(os.path.join(self.work, "o.pcx"))
        self.assertEqual(pcx[12:16], struct.pack("<HH", 160, 320))


class Names(unittest.TestCase):
    def test_which_names_give_png(self):
        work = scratch(self)
        font = write(os.path.join(work, "f.def"), b"#45 0 0 0 0 1\r\n'  '\r\n> 0\r\n'##'\r\n> 1 0\r\n")
        write(os.path.join(work, "plan.txt"), b"- -\r\n")
        rows = [("plan.png", "plan.png", PNG_SIGNATURE), ("plan.PNG", "plan.PNG", PNG_SIGNATURE),
                ("plan.pNg", "plan.pNg", PNG_SIGNATURE), ("plan.png.pcx", "plan.png.pcx", b"\x0a\x05\x01\x01"),
                ("plan", "plan.pcx", b"\x0a\x05\x01\x01"), ("plan.pngx", "plan.pngx", b"\x0a\x05\x01\x01"),
                ("plan.", "plan.", b"\x0a\x05\x01\x01"),
                # Here a final dot is part of the name (Windows drops it, and gives PNG).
                ("plan.png.", "plan.png.", b"\x0a\x05\x01\x01")]
        for name, written, magic in rows:
            with self.subTest(name=name):
                self.assertEqual(run(TXT2PCX, "plan", name, font, cwd=work), (0, report(3, 1, 2, 1, 6, 1), b""))
                self.assertEqual(read(os.path.join(work, written))[:len(magic)], magic)
                os.remove(os.path.join(work, written))


class Failures(SmallPictureRuns, unittest.TestCase):
    def test_a_picture_of_no_dots_is_a_range_error_before_the_file_is_made(self):
        rows = [(b"'' '' > 0", report(2, 1, 0, 2, 0, 2)),          # rows of no dots: no width
                (b"#65 0 0 0 0 1", report(2, 1, 0, 0, 0, 0))]      # no set: no height either
        for font, size_report in rows:
            with self.subTest(font=font):
                font = write(os.path.join(self.work, "zero.def"), font)
                write(os.path.join(self.work, "a.txt"), b"AA")
                self.assertEqual(self.run_here("o.png", text="a.txt", font=font),
                                 (201, size_report + b"Internal error: Range check error.\r\n",
                                  b"txt2pcx: a.txt: a PNG picture needs at least one dot each way, and this "
                                  b"definition file's cells have none; name an .svg or .pcx picture\n"))
                self.assertFalse(os.path.exists(os.path.join(self.work, "o.png")))
                self.assertEqual(self.run_here("o.pcx", text="a.txt", font=font), (0, size_report, b""))

    def test_files_that_cannot_be_written(self):
        os.symlink("/dev/full", os.path.join(self.work, "full.png"))
        write(os.path.join(self.work, "t.png"), b"-\r\n")
        rows = [("missing/o.png", 3, b"Path not found"),
                ("full.png", 101, b"Disk write error")]    # the header write finds no room
        for picture, code, message in rows:
            with self.subTest(picture=picture):
                self.assertEqual(self.run_here(picture),
                                 (code, self.report + b"Filename: '%s'. %s.\r\n" % (picture.encode(), message), b""))
        # The text itself as the picture: refused before the text is truncated.
        self.assertEqual(self.run_here("t.png", text="t.png"),
                         (5, report(1, 1, 2, 2, 2, 2) + b"Filename: 't.png'. File access denied.\r\n",
                          b"txt2pcx: t.png: the text and the picture are the same file\n"))
        self.assertEqual(read(os.path.join(self.work, "t.png")), b"-\r\n")
        self.assertFalse(os.path.exists(os.path.join(self.work, "missing")))

    def test_a_read_only_file_is_left_as_it_was(self):
        self.check_a_read_only_file_is_left_as_it_was("locked.png")

    def test_a_disk_that_fills_while_the_picture_is_written(self):
        fill_a_small_disk(self, ".png")


if __name__ == "__main__":
    unittest.main()
