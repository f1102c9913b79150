"""txt2pcx end to end, the letters of other scripts: what neither the definition file nor
the code page 437 rules draw comes from GNU Unifont (/usr/share/unifont/unifont.hex, Debian's
unifont package) or from the font a definition file's @ record names (.hex, PSF2). Each
glyph is checked dot for dot against its bitmap, decoded here from the font's own line;
a wide character covers two cells; the real CJK diagrams draw no '?'; the limit of
different characters; the font missing (hidden in a mount namespace, or named and absent)
and damaged."""
import os
import shutil
import struct
import subprocess
import sys
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import DEFINITION_FILES, SOURCE_DIR, TXT2PCX, read, run, scratch, write  # noqa: E402

UNIFONT = "/usr/share/unifont/unifont.hex"
DEFAULT = DEFINITION_FILES[0]  # 8 by 16 dots
SQUARE = DEFINITION_FILES[1]  # 16 by 16 dots
CORPUS = os.path.join(os.path.dirname(SOURCE_DIR), "shared", "corpus", "real")
CJK_DIAGRAMS = ("017", "066", "078", "084", "096", "097", "107")


def hex_glyphs():
    glyphs = {}
    with open(UNIFONT, "rb") as f:
        for line in f:
            point, dots = line.strip().split(b":")
            glyphs[int(point, 16)] = dots.decode()
    return glyphs


def bitmap(dots):
    """A .hex glyph as rows of 0 and 1, 16 rows of 8 or 16 dots."""
    width = len(dots) // 4
    per_row = len(dots) // 16
    return [[int(dots[y * per_row:(y + 1) * per_row], 16) >> (width - 1 - x) & 1 for x in range(width)]
            for y in range(16)]


@unittest.skipUnless(os.path.exists(UNIFONT), "GNU Unifont is not installed (Debian's unifont package)")
class FallbackFont(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.glyphs = hex_glyphs()

    def setUp(self):
        self.folder = scratch(self)
        self.count = 0

    def render(self, text, definition=DEFAULT, options=()):
        """(status, report, standard error, picture as rows of 0 ink / 1 paper or None)."""
        self.count += 1
        source = write(os.path.join(self.folder, "t%d.txt" % self.count), text)
        target = os.path.join(self.folder, "t%d.png" % self.count)
        status, out, err = run(TXT2PCX, source, target, definition, *options)
        if status != 0:
            return status, out, err, None
        with Image.open(target) as image:
            picture = image.convert("L")
        rows = [[1 if picture.getpixel((x, y)) > 127 else 0 for x in range(picture.width)]
                for y in range(picture.height)]
        return status, out, err, rows

    def ink_of_line(self, rows, dot_width, dot_height):
        """The ink of the text's first line (the second band of cells: the files reach one
        cell up) from its first column (the files reach two cells to either side), as 1s."""
        return [[1 - dot for dot in row[2 * dot_width:-2 * dot_width]] for row in rows[dot_height:2 * dot_height]]

    def test_a_glyph_is_its_bitmap_and_a_wide_one_covers_two_cells(self):
        # € (narrow), ア and 中 (wide), Hangul, Arabic (in the order stored).
        text = "€ア中한ب"
        status, out, err, rows = self.render(("\u200b" + text + "\n").encode())
        self.assertEqual((status, err), (0, b""), out)
        expected = [[] for _ in range(16)]
        for ch in text:
            for y, row in enumerate(bitmap(self.glyphs[ord(ch)])):
                expected[y] += row
        self.assertEqual(self.ink_of_line(rows, 8, 16), expected)
        self.assertIn(b"Ascii file size:         8         1", out)  # 1 + 2 + 2 + 2 + 1 columns

    def test_cells_of_16_by_16_take_each_glyph_twice_as_wide(self):
        text = "€中"
        status, out, err, rows = self.render(("\u200b" + text + "\n").encode(), SQUARE)
        self.assertEqual((status, err), (0, b""), out)
        expected = [[] for _ in range(16)]
        for ch in text:
            for y, row in enumerate(bitmap(self.glyphs[ord(ch)])):
                expected[y] += [dot for dot in row for _ in (0, 1)]
        self.assertEqual(self.ink_of_line(rows, 16, 16), expected)

    def test_letters_beside_lines_do_not_join_and_invert_with_the_picture(self):
        plain = self.render("─中─\n".encode())[3]
        inverted = self.render("─中─\n".encode(), DEFAULT, ("/i",))[3]
        self.assertEqual(inverted, [[1 - dot for dot in row] for row in plain])
        letter = [row[3 * 8:5 * 8] for row in plain[16:32]]
        self.assertEqual([[1 - dot for dot in row] for row in letter], bitmap(self.glyphs[0x4E2D]))

    @unittest.skipUnless(os.path.isdir(CORPUS), "the shared corpus is not beside the project")
    def test_the_real_diagrams_draw_no_question_mark_for_a_letter_unifont_has(self):
        names = sorted(os.listdir(CORPUS))
        for name in names:
            with self.subTest(diagram=name):
                status, out, err, _ = self.render(read(os.path.join(CORPUS, name)))
                self.assertEqual(status, 0, out)
                if name[:3] in CJK_DIAGRAMS:
                    self.assertEqual(err, b"")
                for line in err.splitlines():
                    if b"drawn as ?; the first (U+" in line:
                        first = int(line.split(b"(U+")[1].split(b")")[0], 16)
                        self.assertNotIn(first, self.glyphs, line)

    def test_more_different_characters_than_the_limit(self):
        # 4100 ideographs, 64 a line: the last 4 are '??' each.
        points = [0x4E00 + k for k in range(4100)]
        lines = ["".join(chr(p) for p in points[k:k + 64]) for k in range(0, len(points), 64)]
        status, out, err, rows = self.render(("\n".join(lines) + "\n").encode())
        self.assertEqual(status, 0, out)
        source = os.path.join(self.folder, "t1.txt")
        self.assertEqual(err.decode().splitlines(), [
            "txt2pcx: %s: warning: more than 4096 different characters need the fallback font: the rest (4, "
            "the first U+5E00 in line 65, column 1) are drawn as ?" % source,
            "txt2pcx: %s: warning: 4 characters have no drawing and are drawn as ?; the first (U+5E00) is in "
            "line 65, column 1" % source])
        # The line of the last four draws what "????????" draws after them.
        last = self.render(("\n".join(lines[:-1] + ["?" * 8]) + "\n").encode())[3]
        self.assertEqual(rows, last)

    def without_font(self):
        return write(os.path.join(self.folder, "without.def"), read(DEFAULT) + b"@\r\n")

    def test_the_font_hidden_draws_question_marks_and_names_the_package(self):
        if shutil.which("unshare") is None or subprocess.run(
                ["unshare", "-rm", "true"], capture_output=True).returncode != 0:
            self.skipTest("no mount namespaces here")
        source = write(os.path.join(self.folder, "hidden.txt"), "a 中\n".encode())
        target = os.path.join(self.folder, "hidden.png")
        done = subprocess.run(["unshare", "-rm", "sh", "-c", 'mount -t tmpfs none "$1" && exec "$2" "$3" "$4"',
                               "sh", os.path.dirname(UNIFONT), TXT2PCX, source, target], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(done.stderr.decode().splitlines(), [
            "txt2pcx: %s: missing: letters of other scripts are drawn as ?; the package unifont (GNU Unifont) "
            "provides them" % UNIFONT,
            "txt2pcx: %s: warning: 1 character has no drawing and is drawn as ?; the first (U+4E2D) is in "
            "line 1, column 3" % source])
        self.assertEqual(read(target), self.render_file("a 中\n".encode(), self.without_font()))

    def render_file(self, text, definition):
        self.count += 1
        source = write(os.path.join(self.folder, "r%d.txt" % self.count), text)
        target = os.path.join(self.folder, "r%d.png" % self.count)
        self.assertEqual(run(TXT2PCX, source, target, definition)[0], 0)
        return read(target)

    def test_a_definition_file_names_its_own_font(self):
        # A PSF2 font of 8 by 16 dots with a Unicode table: glyph 1 is Armenian Ժ and ժ,
        # which the default does not draw (its own Cyrillic Ж would come before the
        # fallback font); glyph 0 has a sequence only, which draws nothing alone.
        zhe = [0x00, 0x00, 0x92, 0x92, 0x54, 0x38, 0x54, 0x92, 0x92, 0x92, 0, 0, 0, 0, 0, 0]
        psf = struct.pack("<4sIIIIIII", b"\x72\xb5\x4a\x86", 0, 32, 1, 2, 16, 16, 8)
        psf += bytes(16) + bytes(zhe)
        psf += b"\xfe" + "a\u0301".encode() + b"\xff" + "Ժժ".encode() + b"\xff"
        write(os.path.join(self.folder, "mine.psf"), psf)
        definition = write(os.path.join(self.folder, "mine.def"), b"@ mine.psf\r\n" + read(DEFAULT))
        for ch in "Ժժ":
            with self.subTest(character=ch):
                status, out, err, rows = self.render(("\u200b" + ch + "\n").encode(), definition)
                self.assertEqual((status, err), (0, b""), out)
                self.assertEqual(self.ink_of_line(rows, 8, 16),
                                 [[b >> (7 - x) & 1 for x in range(8)] for b in zhe])
        # What the font lacks is '?'; a font named and missing says so and draws '?'.
        status, out, err, rows = self.render("中\n".encode(), definition)
        self.assertIn(b"1 character has no drawing and is drawn as ?", err)
        missing = write(os.path.join(self.folder, "missing.def"), b"@ nothere.hex\r\n" + read(DEFAULT))
        status, out, err, rows = self.render("中\n".encode(), missing)
        self.assertEqual((status, err.decode().splitlines()[0]), (0, "txt2pcx: %s: the definition file's fallback "
                         "font is missing: the letters it would draw are drawn as ?" %
                         os.path.join(self.folder, "nothere.hex")))

    def test_a_damaged_font_ends_the_run_naming_it(self):
        good = "".join("%04X:%s\n" % (p, self.glyphs[p]) for p in (0x20AC, 0x4E2D))
        cases = [
            ("not hexadecimal", good.replace(self.glyphs[0x20AC], "zz" * 16), 106),
            ("a glyph of 12 digits", "20AC:0123456789AB\n", 106),
            ("a line without a colon", "20AC" + "0" * 32 + "\n", 106),
            ("a code point above U+10FFFF", "110000:" + "0" * 32 + "\n", 201),
            ("a PSF2 font without a Unicode table",
             struct.pack("<4sIIIIIII", b"\x72\xb5\x4a\x86", 0, 32, 0, 1, 16, 16, 8).decode("latin-1") + "\0" * 16,
             201),
        ]
        for what, font, code in cases:
            with self.subTest(what):
                path = write(os.path.join(self.folder, "bad.hex"), font.encode("latin-1"))
                definition = write(os.path.join(self.folder, "bad.def"), b"@ bad.hex\r\n" + read(DEFAULT))
                status, out, err, _ = self.render("€\n".encode(), definition)
                self.assertEqual(status, code, out)
                # 106 names the file in the error line; 201, an internal error there,
                # in the hint after it.
                line = ("Filename: '%s'. Invalid numeric format.\r\n" % path if code == 106
                        else "Internal error: Range check error.\r\n")
                self.assertTrue(out.endswith(line.encode()), out)
                self.assertTrue(err.startswith(("txt2pcx: %s: " % path).encode()), err)

    def test_a_code_page_437_text_never_asks_the_font(self):
        # Bytes of code page 437 (too few UTF-8 characters), with a font that would refuse.
        definition = write(os.path.join(self.folder, "bad.def"), b"@ bad.hex\r\n" + read(DEFAULT))
        write(os.path.join(self.folder, "bad.hex"), b"garbage\n")
        text = b"\xda\xc4\xbf\r\n\xb3\x82\xb3\r\n"
        self.assertEqual(self.render_file(text, definition), self.render_file(text, DEFAULT))


if __name__ == "__main__":
    unittest.main()
