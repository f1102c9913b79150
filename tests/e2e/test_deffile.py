"""The shipped definition files, drawn by the real txt2pcx and decoded with Pillow: they
load, every example renders, three examples match their golden PCX files byte for
byte, lines join without gaps, and each junction rule gives the picture it promises."""
import os
import sys
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import SOURCE_DIR, TXT2PCX, read, run, scratch, write  # noqa: E402

DEFAULT = os.path.join(SOURCE_DIR, "txt2pcx", "txt2pcx.def")
SQUARE = os.path.join(SOURCE_DIR, "txt2pcx", "square.def")
EXAMPLES = os.path.join(SOURCE_DIR, "examples")
GOLDEN = os.path.join(SOURCE_DIR, "tests", "e2e", "golden")
GOLDEN_EXAMPLES = ("flowchart", "schematic", "boxes")
CELL = 16

# glyphfont's sixteen glyphs, 8 dots by 16 rows: the default file must draw these
# characters alone exactly so, every column doubled.
SCREEN_GLYPHS = {
    0x2F: "18 30 30 60 60 C0 C0 81 81 03 03 06 06 0C 0C 18",
    0xE9: "3C 3C 7E 7E E7 E7 C3 C3 C3 C3 E7 E7 7E 7E 3C 3C",
    0xF0: "FF FF FF FF E7 E7 C3 C3 C3 C3 E7 E7 FF FF FF FF",
    0x5C: "18 0C 0C 06 06 03 03 81 81 C0 C0 60 60 30 30 18",
    0xB3: "18 18 18 18 18 18 18 18 18 18 18 18 18 18 18 18",
    0xB4: "18 30 30 60 60 C0 C0 80 80 C0 C0 60 60 30 30 18",
    0xBF: "00 00 00 00 00 00 00 80 80 C0 C0 60 60 30 30 18",
    0xC0: "18 0C 0C 06 06 03 03 01 01 00 00 00 00 00 00 00",
    0xC1: "18 3C 3C 66 66 C3 C3 81 81 00 00 00 00 00 00 00",
    0xC2: "00 00 00 00 00 00 00 81 81 C3 C3 66 66 3C 3C 18",
    0xC3: "18 0C 0C 06 06 03 03 01 01 03 03 06 06 0C 0C 18",
    0xC4: "00 00 00 00 00 00 00 FF FF 00 00 00 00 00 00 00",
    0xC5: "18 18 18 18 18 18 18 FF FF 18 18 18 18 18 18 18",
    0xD9: "18 30 30 60 60 C0 C0 80 80 00 00 00 00 00 00 00",
    0xDA: "00 00 00 00 00 00 00 01 01 03 03 06 06 0C 0C 18",
    0xDB: "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF",
}


def doubled(hex_rows):
    rows = []
    for byte in (int(b, 16) for b in hex_rows.split()):
        rows.append(tuple(byte >> (7 - x // 2) & 1 for x in range(CELL)))
    return tuple(rows)


class Picture:
    """A rendered text: ink is a 0 dot (black on white without /i)."""

    def __init__(self, path):
        image = Image.open(path)
        image.load()
        self.image = image.convert("1")
        self.width, self.height = self.image.size
        self.dots = self.image.load()

    def ink(self, x, y):
        return self.dots[x, y] == 0

    def cell(self, row, column):
        """The 16 by 16 ink flags of text line `row`, character `column` (from 0); the
        font's extent leaves one empty cell around the text."""
        x0, y0 = (column + 1) * CELL, (row + 1) * CELL
        return tuple(tuple(int(self.ink(x0 + x, y0 + y)) for x in range(CELL))
                     for y in range(CELL))


def reaches(cell):
    """The cell edges whose middles the drawing touches."""
    sides = set()
    if cell[0][7] or cell[0][8]:
        sides.add("N")
    if cell[15][7] or cell[15][8]:
        sides.add("S")
    if cell[7][0] or cell[8][0]:
        sides.add("W")
    if cell[7][15] or cell[8][15]:
        sides.add("E")
    return sides


def components(picture, want_ink):
    """Groups of 4-connected dots of one kind, each as a set of (x, y)."""
    seen, groups = set(), []
    for y in range(picture.height):
        for x in range(picture.width):
            if (x, y) in seen or picture.ink(x, y) != want_ink:
                continue
            group, stack = set(), [(x, y)]
            seen.add((x, y))
            while stack:
                px, py = stack.pop()
                group.add((px, py))
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if (0 <= nx < picture.width and 0 <= ny < picture.height
                            and (nx, ny) not in seen and picture.ink(nx, ny) == want_ink):
                        seen.add((nx, ny))
                        stack.append((nx, ny))
            groups.append(group)
    return groups


class Rendering(unittest.TestCase):
    def setUp(self):
        self.folder = scratch(self)
        self.count = 0

    def render(self, text, definition=DEFAULT, *options):
        """Lines of bytes (code page 437) drawn with a definition file."""
        self.count += 1
        source = write(os.path.join(self.folder, "t%d.txt" % self.count),
                       b"\r\n".join(text) + b"\r\n")
        target = os.path.join(self.folder, "t%d.pcx" % self.count)
        status, out, _ = run(TXT2PCX, source, target, definition, *options)
        self.assertEqual(status, 0, out)
        return Picture(target)


class Loading(Rendering):
    def test_both_files_load_with_square_sixteen_dot_cells(self):
        for definition in (DEFAULT, SQUARE):
            for options in ((), ("/i",)):
                with self.subTest(definition=os.path.basename(definition), options=options):
                    source = write(os.path.join(self.folder, "ab.txt"), b"ab\r\n")
                    status, out, _ = run(TXT2PCX, source, os.path.join(self.folder, "ab.pcx"),
                                         definition, *options)
                    self.assertEqual(status, 0, out)
                    self.assertIn(b"Charsize:               16        16     dots\r\n", out)
                    self.assertIn(b"PCX size:               64        48     dots\r\n", out)

    def test_the_default_file_beside_the_program_is_the_shipped_one(self):
        # The build copies txt2pcx.def next to the binary; without a third parameter
        # the program must draw exactly what the source tree's file draws.
        source = write(os.path.join(self.folder, "plan.txt"), b"+--+\r\n|ok|\r\n+--+\r\n")
        self.assertEqual(run(TXT2PCX, "plan", "beside", cwd=self.folder)[0], 0)
        self.assertEqual(run(TXT2PCX, source, "named", DEFAULT, cwd=self.folder)[0], 0)
        self.assertEqual(read(os.path.join(self.folder, "beside.pcx")),
                         read(os.path.join(self.folder, "named.pcx")))

    def test_invert_draws_white_on_black(self):
        plain = self.render([b"-+-"])
        inverted = self.render([b"-+-"], DEFAULT, "/i")
        for y in range(plain.height):
            for x in range(plain.width):
                self.assertNotEqual(plain.ink(x, y), inverted.ink(x, y))
        self.assertFalse(plain.ink(0, 0))


class Examples(Rendering):
    def examples(self):
        names = sorted(n[:-4] for n in os.listdir(EXAMPLES) if n.endswith(".txt"))
        self.assertGreaterEqual(len(names), 7)
        return names

    def test_every_example_renders_to_its_measured_size(self):
        for name in self.examples():
            with self.subTest(example=name):
                text = read(os.path.join(EXAMPLES, name + ".txt"))
                self.assertNotIn(b"\x1a", text)
                lines = text.split(b"\r\n")
                self.assertEqual(lines[-1], b"", "the last line ends with CR LF")
                self.assertNotIn(b"\n", b"".join(lines), "every line ends with CR LF")
                columns = max(len(line) for line in lines)
                target = os.path.join(self.folder, name + ".pcx")
                status, out, _ = run(TXT2PCX, os.path.join(EXAMPLES, name + ".txt"), target)
                self.assertEqual(status, 0, out)
                picture = Picture(target)
                self.assertEqual((picture.width, picture.height),
                                 ((columns + 2) * CELL, (len(lines) - 1 + 2) * CELL))

    def test_golden_pictures(self):
        for name in GOLDEN_EXAMPLES:
            with self.subTest(example=name):
                target = os.path.join(self.folder, name + ".pcx")
                status, out, _ = run(TXT2PCX, os.path.join(EXAMPLES, name + ".txt"), target)
                self.assertEqual(status, 0, out)
                self.assertEqual(read(target), read(os.path.join(GOLDEN, name + ".pcx")),
                                 "%s.pcx differs from its golden file" % name)


class Continuity(Rendering):
    BOXES = {
        "ASCII": [b"+------+", b"|      |", b"|      |", b"+------+"],
        "single": [b"\xda\xc4\xc4\xc4\xc4\xc4\xc4\xbf", b"\xb3      \xb3",
                   b"\xb3      \xb3", b"\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xd9"],
        "double": [b"\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xbb", b"\xba      \xba",
                   b"\xba      \xba", b"\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xbc"],
        "mixed": [b"\xd5\xcd\xcd\xd1\xcd\xcd\xcd\xb8", b"\xb3  \xb3   \xb3",
                  b"\xc3\xc4\xc4\xc5\xc4\xc4\xc4\xb4", b"\xd4\xcd\xcd\xcf\xcd\xcd\xcd\xbe"],
    }

    def test_a_fill_from_outside_a_box_does_not_reach_its_inside(self):
        for definition in (DEFAULT, SQUARE):
            for kind, box in self.BOXES.items():
                with self.subTest(definition=os.path.basename(definition), box=kind):
                    picture = self.render(box, definition)
                    outside = next(g for g in components(picture, False) if (0, 0) in g)
                    inside = ((1 + 2) * CELL + 8, (1 + 1) * CELL + 8)   # line 1, column 2
                    self.assertFalse(picture.ink(*inside))
                    self.assertNotIn(inside, outside)

    def test_runs_of_line_characters_are_one_stroke(self):
        runs = {
            "dashes": [b"----------"],
            "box horizontals": [b"\xc4" * 10],
            "bars": [b"|"] * 6,
            "box verticals": [b"\xb3"] * 6,
            "staircase": [b"  /-", b" //", b"-/"],
            "diagonal corners": [b"  \xda\xc4", b" \xda\xd9", b"\xc4\xd9"],
        }
        for definition in (DEFAULT, SQUARE):
            for name, text in runs.items():
                with self.subTest(definition=os.path.basename(definition), run=name):
                    self.assertEqual(len(components(self.render(text, definition), True)), 1)


class Junctions(Rendering):
    """Each rule as a small text, the cell under test and the edges it must reach."""

    CASES = [
        # text, (line, column), edges reached: the '+' rule
        ("ASCII box corner", [b"+--", b"|"], (0, 0), {"E", "S"}),
        ("plus between four lines", [b" | ", b"-+-", b" | "], (1, 1), {"N", "E", "S", "W"}),
        ("plus as a tee", [b"-+-", b" | "], (0, 1), {"E", "S", "W"}),
        ("plus in a word", [b"C++"], (0, 1), set()),
        ("plus beside a bar", [b"+|"], (0, 0), set()),
        # '-' meeting '|' and the box-drawing lines
        ("dash above a bar", [b"---", b" | "], (0, 1), {"E", "S", "W"}),
        ("dash below a bar", [b" | ", b"---"], (1, 1), {"N", "E", "W"}),
        ("bar crossing dashes", [b" | ", b"-|-", b" | "], (1, 1), {"N", "E", "S", "W"}),
        ("bar beside dashes", [b"|--"], (0, 0), {"N", "E", "S"}),
        ("bars side by side", [b"||"], (0, 0), {"N", "S"}),
        ("two rows of dashes", [b"---", b"---"], (0, 1), {"E", "W"}),
        ("hyphen in a word", [b"e-mail"], (0, 1), set()),
        ("box line above a box bar", [b"\xc4\xc4\xc4", b" \xb3 "], (0, 1), {"E", "S", "W"}),
        ("box bar crossing box lines", [b" \xb3 ", b"\xc4\xb3\xc4", b" \xb3 "], (1, 1),
         {"N", "E", "S", "W"}),
        ("box bar beside dashes", [b"\xb3-"], (0, 0), {"N", "E", "S"}),
        # arrowheads at line ends only
        ("arrow east", [b"-->"], (0, 2), {"W", "E"}),
        ("arrow west", [b"<--"], (0, 0), {"W", "E"}),
        ("arrow south", [b"|", b"v"], (1, 0), {"N", "S"}),
        ("arrow north", [b"^", b"|"], (0, 0), {"N", "S"}),
        ("greater-than in text", [b"x>y"], (0, 1), set()),
        # symbols that lines end on
        ("dash into a triangle", [b"-\x10"], (0, 0), {"E"}),
        ("dash from an arrow's tail", [b"\x1b-"], (0, 1), {"W"}),
        ("dash between two nodes", [b"\xe9-\xf0"], (0, 1), {"W", "E"}),
        ("plus below a node", [b"\xe9", b"+-"], (1, 0), {"N", "E"}),
        # slashes join at edge middles
        ("slash after a line", [b"-/"], (0, 1), {"W", "N"}),
        ("slash on a bar", [b"/", b"|"], (0, 0), {"S", "E"}),
        ("slash on a slash", [b"/", b"/"], (1, 0), {"N", "W"}),
        ("dash under a slash", [b"/", b"-"], (1, 0), set()),
        ("backslash after a line", [b"-\\"], (0, 1), {"W", "S"}),
        ("slashes meeting", [b"/\\"], (0, 0), {"E", "S"}),
        ("backslash meeting a slash", [b"/\\"], (0, 1), {"W", "S"}),
    ]

    def test_junction_rules(self):
        for definition in (DEFAULT, SQUARE):
            for name, text, (row, column), expected in self.CASES:
                with self.subTest(definition=os.path.basename(definition), case=name):
                    cell = self.render(text, definition).cell(row, column)
                    self.assertEqual(reaches(cell), expected)

    def test_characters_in_text_keep_their_own_shape(self):
        # The character alone, and the same character where a line would join it.
        cases = [(b"+", [b"C++"], (0, 1)), (b">", [b"x>y"], (0, 1)),
                 (b">", [b"=>"], (0, 1)), (b"v", [b"---", b" v "], (1, 1)),
                 (b"v", [b"+----+", b"|vat |"], (1, 1)),
                 (b"/", [b"n/a", b"---"], (0, 1)), (b"\\", [b"---", b"a\\b"], (1, 1)),
                 (b"-", [b"a-b"], (0, 1))]
        for letter in b"A0x":
            char = bytes([letter])
            cases.append((char, [b" | ", b"-" + char + b"-", b" | "], (1, 1)))
            cases.append((char, [b" \xb3 ", b"\xc4" + char + b"\xc4", b" \xb3 "], (1, 1)))
            cases.append((char, [b"\xda\xc4\xbf", b"\xb3" + char + b"\xb3", b"\xc0\xc4\xd9"],
                          (1, 1)))
        for definition in (DEFAULT, SQUARE):
            for char, text, (row, column) in cases:
                with self.subTest(definition=os.path.basename(definition), text=text):
                    alone = self.render([char], definition).cell(0, 0)
                    self.assertEqual(self.render(text, definition).cell(row, column), alone)

    def test_arrowheads_differ_from_the_characters(self):
        for text, cell, char in (([b"-->"], (0, 2), b">"), ([b"|", b"v"], (1, 0), b"v")):
            with self.subTest(text=text):
                self.assertNotEqual(self.render(text).cell(*cell), self.render([char]).cell(0, 0))

    def test_the_sixteen_screen_glyphs_alone_match_glyphfont(self):
        for code, rows in SCREEN_GLYPHS.items():
            with self.subTest(code=hex(code)):
                self.assertEqual(self.render([bytes([code])]).cell(0, 0), doubled(rows))

    def test_the_square_file_has_square_corners_and_straight_tees(self):
        # Corners and tees reach the same edges in both files; only the square file
        # passes through the middle of the cell.
        for code in (0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1):
            with self.subTest(code=hex(code)):
                square = self.render([bytes([code])], SQUARE).cell(0, 0)
                diagonal = self.render([bytes([code])]).cell(0, 0)
                self.assertEqual(reaches(square), reaches(diagonal))
                self.assertTrue(square[7][7] and square[8][8])
                self.assertFalse(diagonal[7][7] or diagonal[8][8])

    def test_a_lone_slash_in_the_square_file_runs_corner_to_corner(self):
        slash = self.render([b"/"], SQUARE).cell(0, 0)
        self.assertTrue(slash[0][15] and slash[15][0])
        self.assertEqual(self.render([b"\\"], SQUARE).cell(0, 0),
                         tuple(tuple(reversed(row)) for row in slash))


if __name__ == "__main__":
    unittest.main()
