"""txt2pcx end to end, the glyphs a definition file gives code points (#U+ records): a
character of a UTF-8 text draws its own glyph where the file has one, and its code page
437 stand-in otherwise; a wide character's glyph covers its two columns; own glyphs add
into their neighbours' cells like any other; code page 437 texts never see them; the
loader's refusals. Pictures are decoded with Pillow and read back cell by cell."""
import os
import sys
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import TXT2PCX, read, run, scratch, write  # noqa: E402

# Cells of 4 by 4 dots, one pattern set for each thing a cell may show.
PATTERNS = {
    "paper": ("    ", "    ", "    ", "    "),
    "corner": ("    ", " ###", " #  ", " #  "),
    "round": ("    ", "  ##", " #  ", " #  "),
    "line": ("    ", "####", "    ", "    "),
    "joined": ("    ", "####", "#   ", "    "),
    "corner right": ("    ", "### ", "  # ", "  # "),
    "bar": (" #  ", " #  ", " #  ", " #  "),
    "wide left": ("####", "#   ", "#   ", "####"),
    "wide right": ("####", "   #", "   #", "####"),
    "own e acute": ("  # ", " ## ", "# # ", " ###"),
    "e acute": (" #  ", "### ", "#   ", " ## "),
    "euro": (" ###", "### ", "### ", " ###"),
    "question mark": ("### ", "  # ", " #  ", " #  "),
    "never drawn": ("####", "####", "####", "####"),
}
# The code each set is drawn for (paper: 0, and the 32 that a rounded corner leaves in
# the cell to its right when nothing is there).
CODES = {"paper": "32", "corner": "1", "round": "2", "line": "16", "joined": "48", "corner right": "11",
         "bar": "8", "wide left": "3", "wide right": "4", "own e acute": "5", "e acute": "6", "euro": "10",
         "question mark": "7", "never drawn": "9"}

# Code 127 draws nothing but reaches as far right as the glyphs of code points, so that
# both files make canvases of one width.
CODE_PAGE_437_GLYPHS = (b"#127 0 1 0 0 0 0\r\n#218 0 0 0 0 1\r\n#196 0 0 0 0 16\r\n#191 0 0 0 0 11\r\n#179 0 0 0 0 8\r\n"
                        b"#130 0 0 0 0 6\r\n#63 0 0 0 0 7\r\n")
# U+256D puts 32 into the cell on its right: beside a line it joins (16 + 32 = 48).
OWN_GLYPHS = (b"#U+256D 0 1 0 0  2 32\r\n#U+4E2D 0 1 0 0  3 4\r\n#u+e9 0 0 0 0 5\r\n#U+20AC 0 0 0 0 10\r\n"
              b"#U+0301 0 0 0 0 9\r\n#U+200B 0 0 0 0 9\r\n#U+FEFF 0 0 0 0 9\r\n")


def pattern_sets():
    return b"".join(b"".join(b"'%s'\r\n" % row.encode() for row in rows) + b"> %s 0\r\n" % CODES[name].encode()
                    for name, rows in PATTERNS.items())


# Without a fallback font (@ and nothing after it): what no glyph draws is '?'.
FONT = b"; own glyphs of code points\r\n@\r\n" + CODE_PAGE_437_GLYPHS + OWN_GLYPHS + pattern_sets()
FONT_WITHOUT = b"; no own glyphs\r\n@\r\n" + CODE_PAGE_437_GLYPHS + pattern_sets()
NAMES = {rows: name for name, rows in PATTERNS.items()}


class CodePoints(unittest.TestCase):
    def setUp(self):
        self.folder = scratch(self)
        self.fonts = {"own": write(os.path.join(self.folder, "own.def"), FONT),
                      "without": write(os.path.join(self.folder, "without.def"), FONT_WITHOUT)}
        self.count = 0

    def render(self, text, font="own", extension=".png"):
        """(size report, picture bytes, the cells as their patterns' names, row by row)."""
        self.count += 1
        source = write(os.path.join(self.folder, "t%d.txt" % self.count), text)
        target = os.path.join(self.folder, "t%d%s" % (self.count, extension))
        status, out, err = run(TXT2PCX, source, target, self.fonts[font])
        self.assertEqual(status, 0, out)
        # The only line on standard error: the warning of characters drawn as ?.
        for line in err.splitlines():
            self.assertRegex(line, rb"^txt2pcx: .*: warning: \d+ characters? ha(s|ve) no drawing")
        with Image.open(target) as image:
            picture = image.convert("L")
        width, height = picture.size
        cells = []
        for top in range(0, height, 4):
            row = []
            for left in range(0, width, 4):
                rows = tuple("".join("#" if picture.getpixel((left + x, top + y)) > 127 else " " for x in range(4))
                             for y in range(4))
                row.append(NAMES.get(rows, "unknown"))
            cells.append(row)
        return out, read(target), cells

    def test_own_glyphs_before_stand_ins(self):
        text = "╭─╮\n│中│\ne\u0301é€¤\u200b\u0301\n".encode()
        out, _, cells = self.render(text)
        # The first pass counts 中 as two columns, as the second draws it.
        self.assertEqual(out.split(b"\r\n")[0], b"Ascii file size:         4         3     chars")
        # The glyphs reach one cell to the right of their origin: the canvas is 5 cells wide.
        self.assertEqual(cells, [
            ["round", "joined", "corner right", "paper", "paper"],            # ╮: ┐ stands in
            ["bar", "wide left", "wide right", "bar", "paper"],
            ["own e acute", "own e acute", "euro", "question mark", "paper"],  # ¤: '?'
        ])
        # Without the records the same text draws the stand-ins, as before.
        _, _, old = self.render(text, "without")
        self.assertEqual(old, [
            ["corner", "line", "corner right", "paper", "paper"],
            ["bar", "question mark", "question mark", "bar", "paper"],
            ["e acute", "e acute", "question mark", "question mark", "paper"],
        ])

    def test_marks_and_format_characters_take_no_column_whatever_the_file_gives_them(self):
        _, _, cells = self.render("\ufeff\u0301│\u200b│\u0301\n".encode())
        self.assertEqual(cells, [["bar", "bar", "paper"]])

    def test_code_page_437_texts_never_draw_the_glyphs_of_code_points(self):
        # 0xE9 is Θ in code page 437, not é; 0xDA is ┌ and stays it.
        text = b"\xda\xc4\xbf\xe9\r\n\xb3\x82\xb3\r\n"
        for extension in (".pcx", ".png", ".svg"):
            with self.subTest(extension=extension):
                if extension == ".svg":
                    own = run(TXT2PCX, write(os.path.join(self.folder, "c.txt"), text),
                              os.path.join(self.folder, "own.svg"), self.fonts["own"])
                    without = run(TXT2PCX, os.path.join(self.folder, "c.txt"),
                                  os.path.join(self.folder, "without.svg"), self.fonts["without"])
                    self.assertEqual(own, without)
                    self.assertEqual(read(os.path.join(self.folder, "own.svg")),
                                     read(os.path.join(self.folder, "without.svg")))
                    continue
                self.assertEqual(self.render(text, "own", extension)[:2], self.render(text, "without", extension)[:2])
        self.assertEqual(self.render(text)[2], [["corner", "line", "corner right", "paper", "paper"],
                                                ["bar", "e acute", "bar", "paper", "paper"]])

    def test_a_wide_character_at_the_end_of_long_lines(self):
        # Runs of plain bytes across the reader's buffer and the wide glyph after them.
        line = "─" * 3000 + "中"
        _, _, cells = self.render((line + "\n" + line + "\n").encode())
        for row in cells:
            self.assertEqual(row[-3:], ["wide left", "wide right", "paper"])
            self.assertEqual(set(row[:-3]), {"line"})
            self.assertEqual(len(row), 3000 + 2 + 1)

    def test_refusals(self):
        rows = [
            (b"#U+110000 0 0 0 0", 201), (b"#U+D800 0 0 0 0", 201), (b"#U+DFFF 0 0 0 0 1", 201),
            (b"#U+256D 0 0 0", 100),  # the file ends inside the record: cut off
            (b"#U+12G 0 0 0 0", 106), (b"#U+ 0 0 0 0", 106), (b"'*' > U+20 0", 106),
        ]
        font_name = os.path.join(self.folder, "f.def")
        text = write(os.path.join(self.folder, "r.txt"), "╭\n".encode())
        for font, status in rows:
            with self.subTest(font=font):
                write(font_name, font)
                line = {201: b"Internal error: Range check error.\r\n",
                        106: b"Filename: '%s'. Invalid numeric format.\r\n" % font_name.encode()}.get(status)
                got = run(TXT2PCX, text, os.path.join(self.folder, "r.pcx"), font_name)
                self.assertEqual(got[0], status)
                if line is not None:
                    self.assertEqual(got[1:], (line, b""))


if __name__ == "__main__":
    unittest.main()
