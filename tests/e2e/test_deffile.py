"""The shipped definition files, and one that txt2pcx-mkdef makes from a font of
another size, drawn by the real txt2pcx and decoded with Pillow: they load, every example
renders, three examples match their golden PCX files byte for byte, lines join without
gaps, each junction rule gives the picture it promises, text stays text, text rows stay
apart, every code page 437 character has a picture of its own, and horizontal and
vertical strokes have one width."""
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import SOURCE_DIR, TXT2PCX, read, run, scratch, write  # noqa: E402

sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "glyphfont"))
from glyph_table import GLYPHS  # noqa: E402

DEFAULT = os.path.join(SOURCE_DIR, "txt2pcx", "txt2pcx.def")
SQUARE = os.path.join(SOURCE_DIR, "txt2pcx", "square.def")
TERM = os.path.join(SOURCE_DIR, "txt2pcx", "term.def")
SCREEN = os.path.join(SOURCE_DIR, "txt2pcx", "screen.def")
EXAMPLES = os.path.join(SOURCE_DIR, "examples")
GOLDEN = os.path.join(SOURCE_DIR, "tests", "e2e", "golden")
GOLDEN_EXAMPLES = ("flowchart", "schematic", "boxes")
GENERATOR = os.path.join(SOURCE_DIR, "tools", "make_deffile.py")
# A font of another cell size (12 by 24 dots) that a user might make a file from.
OTHER_FONT = "/usr/share/consolefonts/Uni2-Terminus24x12.psf.gz"
# The cell of each file, dots across and down.
CELLS = {"txt2pcx.def": (8, 16), "square.def": (16, 16), "term.def": (8, 16),
         "screen.def": (16, 16), "terminus24.def": (12, 24)}
# The paper around the text, in cells: glyphs reach two cells to the sides (the far
# digit of line characters) and one up and down.
MARGIN = (2, 1)
GENERATED = {}


def setUpModule():
    folder = tempfile.mkdtemp(prefix="txt2pcx-deffile-")
    path = os.path.join(folder, "terminus24.def")
    done = subprocess.run(["/usr/bin/python3", GENERATOR, OTHER_FONT, path], capture_output=True)
    assert done.returncode == 0, done.stderr
    GENERATED["path"], GENERATED["folder"] = path, folder


def tearDownModule():
    if GENERATED:
        os.remove(GENERATED["path"])
        os.rmdir(GENERATED["folder"])


def all_files():
    return (DEFAULT, SQUARE, TERM, SCREEN, GENERATED["path"])


def diagonal_files():
    """The files with glyphfont's diagonal corners."""
    return (SCREEN, TERM, GENERATED["path"])


def square_files():
    return (DEFAULT, SQUARE)


def cell_of(definition):
    return CELLS[os.path.basename(definition)]


# glyphfont's sixteen glyphs, 8 dots by 16 rows, from glyphfont's own table: screen.def's
# characters follow them, every column doubled (the slashes where lines meet both their
# ends).
SCREEN_GLYPHS = dict(GLYPHS)


def doubled(glyph_rows):
    rows = []
    for byte in glyph_rows:
        rows.append(tuple(byte >> (7 - x // 2) & 1 for x in range(16)))
    return tuple(rows)


class Picture:
    """A rendered text: ink is a 0 dot (black on white without /i)."""

    def __init__(self, path, cell):
        image = Image.open(path)
        image.load()
        self.image = image.convert("1")
        self.width, self.height = self.image.size
        self.dots = self.image.load()
        self.cell_width, self.cell_height = cell

    def ink(self, x, y):
        return self.dots[x, y] == 0

    def cell(self, row, column):
        """The ink flags of text line `row`, character `column` (from 0); the font's
        extent leaves MARGIN cells of paper around the text."""
        w, h = self.cell_width, self.cell_height
        x0, y0 = (column + MARGIN[0]) * w, (row + MARGIN[1]) * h
        return tuple(tuple(int(self.ink(x0 + x, y0 + y)) for x in range(w))
                     for y in range(h))


def middles(cell):
    """The dots at the middle of each edge of a cell, where lines cross it: an eighth
    of the side either side of its centre, at least one dot."""
    h, w = len(cell), len(cell[0])
    across = range(w // 2 - max(1, w // 8), w // 2 + (w + 7) // 8)
    down = range(h // 2 - max(1, h // 8), h // 2 + (h + 7) // 8)
    return {"N": [cell[0][x] for x in across], "S": [cell[h - 1][x] for x in across],
            "W": [cell[y][0] for y in down], "E": [cell[y][w - 1] for y in down]}


def reaches(cell):
    """The cell edges whose middles the drawing touches."""
    return {side for side, dots in middles(cell).items() if any(dots)}


def components(picture, want_ink, corners=False):
    """Groups of 4-connected dots of one kind (8-connected with `corners`), as a list
    of sets of row runs (y, first x, last x); found by joining the runs of each row
    with the touching runs of the row above."""
    reach = 1 if corners else 0
    parent = {}

    def find(a):
        while parent[a] != a:
            parent[a] = parent[parent[a]]
            a = parent[a]
        return a

    above = []
    for y in range(picture.height):
        runs, x = [], 0
        while x < picture.width:
            if picture.ink(x, y) == want_ink:
                start = x
                while x < picture.width and picture.ink(x, y) == want_ink:
                    x += 1
                runs.append((y, start, x - 1))
            else:
                x += 1
        for run in runs:
            parent[run] = run
            for other in above:
                if other[1] <= run[2] + reach and run[1] <= other[2] + reach:
                    parent[find(other)] = find(run)
        above = runs
    groups = {}
    for run in parent:
        groups.setdefault(find(run), set()).add(run)
    return list(groups.values())


def contains(group, x, y):
    return any(run[0] == y and run[1] <= x <= run[2] for run in group)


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
        return Picture(target, cell_of(definition))



class Loading(Rendering):
    def test_every_file_loads_with_its_cell_size(self):
        for definition in all_files():
            with self.subTest(definition=os.path.basename(definition)):
                width, height = cell_of(definition)
                for options in ((), ("/i",)):
                    source = write(os.path.join(self.folder, "ab.txt"), b"ab\r\n")
                    status, out, _ = run(TXT2PCX, source, os.path.join(self.folder, "ab.pcx"),
                                         definition, *options)
                    self.assertEqual(status, 0, out)
                    self.assertIn(b"Charsize:%17d%10d     dots\r\n" % (width, height), out)
                    self.assertIn(b"PCX size:%17d%10d     dots\r\n" % (6 * width, 3 * height), out)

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


# Characters that draw lines; every other character of an example is blanked out to
# compare the drawing of lines alone between files.
LINE_CHARACTERS = set(b"-|+/\\<>^v") | set(range(0xB3, 0xDB)) | {0xE9, 0xF0} | set(range(16, 32))


def lines_only(text):
    return bytes(byte if byte in LINE_CHARACTERS or byte in b"\r\n" else 32 for byte in text)


class Examples(Rendering):
    def examples(self):
        names = sorted(n[:-4] for n in os.listdir(EXAMPLES) if n.endswith(".txt"))
        self.assertGreaterEqual(len(names), 7)
        return names

    def test_every_example_renders_to_its_measured_size(self):
        for definition in all_files():
            with self.subTest(definition=os.path.basename(definition)):
                width, height = cell_of(definition)
                for name in self.examples():
                    text = read(os.path.join(EXAMPLES, name + ".txt"))
                    self.assertNotIn(b"\x1a", text)
                    lines = text.split(b"\r\n")
                    self.assertEqual(lines[-1], b"", "the last line ends with CR LF")
                    self.assertNotIn(b"\n", b"".join(lines), "every line ends with CR LF")
                    columns = max(len(line) for line in lines)
                    target = os.path.join(self.folder, name + ".pcx")
                    status, out, _ = run(TXT2PCX, os.path.join(EXAMPLES, name + ".txt"), target,
                                         definition)
                    self.assertEqual(status, 0, out)
                    picture = Picture(target, (width, height))
                    self.assertEqual((picture.width, picture.height),
                                     ((columns + 4) * width, (len(lines) - 1 + 2) * height))

    def test_golden_pictures(self):
        for name in GOLDEN_EXAMPLES:
            with self.subTest(example=name):
                target = os.path.join(self.folder, name + ".pcx")
                status, out, _ = run(TXT2PCX, os.path.join(EXAMPLES, name + ".txt"), target)
                self.assertEqual(status, 0, out)
                self.assertEqual(read(target), read(os.path.join(GOLDEN, name + ".pcx")),
                                 "%s.pcx differs from its golden file" % name)

    def test_the_lines_of_every_example_join_alike_at_every_cell_size(self):
        # With the labels blanked out, an example's lines are so many strokes around so
        # many enclosed fields; a cell size whose pieces missed each other would break a
        # stroke in two or open a field to the outside. (Strokes are counted with their
        # corners touching, as a thin letter 'v' hangs together; the fields without.)
        for name in self.examples():
            text = lines_only(read(os.path.join(EXAMPLES, name + ".txt"))).split(b"\r\n")[:-1]
            for files in (diagonal_files(), square_files()):
                shapes = {}
                for definition in files:
                    picture = self.render(text, definition)
                    shapes[os.path.basename(definition)] = (len(components(picture, True, True)),
                                                            len(components(picture, False)))
                with self.subTest(example=name):
                    self.assertEqual(len(set(shapes.values())), 1, shapes)


class Continuity(Rendering):
    BOXES = {
        "ASCII": [b"+------+", b"|      |", b"|      |", b"+------+"],
        "single": [b"\xda\xc4\xc4\xc4\xc4\xc4\xc4\xbf", b"\xb3      \xb3",
                   b"\xb3      \xb3", b"\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xd9"],
        "double": [b"\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xbb", b"\xba      \xba",
                   b"\xba      \xba", b"\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xbc"],
        "mixed": [b"\xd5\xcd\xcd\xd1\xcd\xcd\xcd\xb8", b"\xb3  \xb3   \xb3",
                  b"\xc3\xc4\xc4\xc5\xc4\xc4\xc4\xb4", b"\xd4\xcd\xcd\xcf\xcd\xcd\xcd\xbe"],
        "rounded": [b".------.", b"|      |", b"|      |", b"'------'"],
        "underscored": [b"+------+", b"|      |", b"|      |", b"|______|"],
        "slanted": [b" ______ ", b"/      \\", b"\\      /", b" \\____/ "],
        "slanted pluses": [b"  +  ", b" / \\ ", b"+   +", b" \\ / ", b"  +  "],
        "ASCII over Unicode": [b"+------+", b"|      |", b"|      |", b"\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xd9"],
    }

    def test_a_box_of_two_lines_is_closed(self):
        # ".--." straight over "'--'", "+--+" over "|__|": the inside is the band
        # between the two lines.
        for definition in all_files():
            w, h = cell_of(definition)
            for box in ([b".----.", b"'----'"], [b"+----+", b"|____|"]):
                with self.subTest(definition=os.path.basename(definition), box=box[0]):
                    picture = self.render(box, definition)
                    outside = next(g for g in components(picture, False) if contains(g, 0, 0))
                    inside = ((MARGIN[0] + 2) * w + w // 2, (MARGIN[1] + 1) * h)
                    self.assertFalse(picture.ink(*inside))
                    self.assertFalse(contains(outside, *inside))

    def test_a_fill_from_outside_a_box_does_not_reach_its_inside(self):
        for definition in all_files():
            with self.subTest(definition=os.path.basename(definition)):
                width, height = cell_of(definition)
                for kind, box in self.BOXES.items():
                    if kind.startswith("slanted") and definition in diagonal_files():
                        continue    # slashes over slashes there are glyphfont's slant
                    picture = self.render(box, definition)
                    outside = next(g for g in components(picture, False) if contains(g, 0, 0))
                    inside = ((MARGIN[0] + 2) * width + width // 2, (MARGIN[1] + 1) * height + height // 2)
                    self.assertFalse(picture.ink(*inside), kind)
                    self.assertFalse(contains(outside, *inside), kind)

    def test_runs_of_line_characters_are_one_stroke(self):
        runs = {
            "dashes": [b"----------"],
            "box horizontals": [b"\xc4" * 10],
            "bars": [b"|"] * 6,
            "box verticals": [b"\xb3"] * 6,
            "diagonal corners": [b"  \xda\xc4", b" \xda\xd9", b"\xc4\xd9"],
            # an underscore's line meets the bars and pluses beside it at their bottom
            "underscore between bars": [b"|____|"],
            "underscore through a bar": [b"____|____", b"    |"],
            "underscore between pluses": [b"+____+"],
            "underscore beside a box bar": [b"\xb3__"],
        }
        # Two slashes a row: glyphfont's slant, in the files of its corners.
        slant = {"staircase": [b"  /-", b" //", b"-/"]}
        for definition in all_files():
            with self.subTest(definition=os.path.basename(definition)):
                cases = dict(runs, **(slant if definition in diagonal_files() else {}))
                for name, text in cases.items():
                    self.assertEqual(len(components(self.render(text, definition), True)), 1, name)

    def test_one_slash_a_row_is_one_diagonal_touching_both_ends(self):
        # Six slashes one row and one column apart, as RFCs and git graphs draw them:
        # one 8-connected stroke that reaches the outer corners of the first and last.
        # In the square files a '+' at each end of such a diagonal draws an arm to it:
        # the pluses and the slashes are one stroke.
        for definition in all_files():
            w, h = cell_of(definition)
            if definition not in diagonal_files():
                for char, text in ((b"\\", [b"+", b" \\", b"  \\", b"   +"]),
                                   (b"/", [b"   +", b"  /", b" /", b"+"])):
                    with self.subTest(definition=os.path.basename(definition), slash=char, ends=b"+"):
                        self.assertEqual(len(components(self.render(text, definition), True, True)), 1)
            for char, text in ((b"\\", [b" " * i + b"\\" for i in range(6)]),
                               (b"/", [b" " * (5 - i) + b"/" for i in range(6)])):
                with self.subTest(definition=os.path.basename(definition), slash=char):
                    picture = self.render(text, definition)
                    strokes = components(picture, True, True)
                    self.assertEqual(len(strokes), 1)
                    x0, y0 = MARGIN[0] * w, MARGIN[1] * h
                    if char == b"/":
                        ends = ((x0 + 6 * w - 1, y0), (x0, y0 + 6 * h - 1))
                    else:
                        ends = ((x0, y0), (x0 + 6 * w - 1, y0 + 6 * h - 1))
                    for x, y in ends:
                        self.assertTrue(any(picture.ink(x + dx, y + dy) for dx in (-1, 0, 1)
                                            for dy in (-1, 0, 1)), (x, y))


class Junctions(Rendering):
    """Each rule as a small text, the cell under test and the edges it must reach."""

    CASES = [
        # text, (line, column), edges reached: the '+' rule
        ("ASCII box corner", [b"+--", b"|"], (0, 0), {"E", "S"}),
        ("plus between four lines", [b"  |  ", b"--+--", b"  |  "], (1, 2), {"N", "E", "S", "W"}),
        ("plus as a tee", [b"--+--", b"  |  "], (0, 2), {"E", "S", "W"}),
        ("plus between pluses", [b"+-+", b"| |"], (0, 0), {"E", "S"}),
        ("plus in a word", [b"C++"], (0, 1), set()),
        ("plus beside a bar", [b"+|"], (0, 0), set()),
        ("plus before a minus", [b"+-2"], (0, 0), set()),
        # '-' meeting '|' and the box-drawing lines
        ("dash above a bar", [b"---", b" | "], (0, 1), {"E", "S", "W"}),
        ("dash below a bar", [b" | ", b"---"], (1, 1), {"N", "E", "W"}),
        ("bar crossing dashes", [b"  |  ", b"--|--", b"  |  "], (1, 2), {"N", "E", "S", "W"}),
        ("bar beside dashes", [b"|--"], (0, 0), {"N", "E", "S"}),
        ("bar beside a minus", [b"|-2048"], (0, 0), {"N", "S"}),
        ("minus beside a bar", [b"|-2048"], (0, 1), set()),
        ("minus before a bar", [b"1.00 -\xb3"], (0, 6), {"N", "S"}),
        ("dash between bars", [b"|-|"], (0, 1), {"E", "W"}),
        ("bars side by side", [b"||"], (0, 0), {"N", "S"}),
        ("two rows of dashes", [b"---", b"---"], (0, 1), {"E", "W"}),
        ("hyphen in a word", [b"e-mail"], (0, 1), set()),
        ("box line above a box bar", [b"\xc4\xc4\xc4", b" \xb3 "], (0, 1), {"E", "S", "W"}),
        ("box bar crossing box lines", [b"  \xb3  ", b"\xc4\xc4\xb3\xc4\xc4", b"  \xb3  "], (1, 2),
         {"N", "E", "S", "W"}),
        ("box bar beside dashes", [b"\xb3--"], (0, 0), {"N", "E", "S"}),
        # arrowheads at line ends only
        ("arrow east", [b"-->"], (0, 2), {"W", "E"}),
        ("arrow west", [b"<--"], (0, 0), {"W", "E"}),
        ("arrow south", [b"|", b"v"], (1, 0), {"N", "S"}),
        ("capital arrow south", [b"|", b"V"], (1, 0), {"N", "S"}),
        ("arrow north", [b"^", b"|"], (0, 0), {"N", "S"}),
        ("greater-than in text", [b"x>y"], (0, 1), set()),
        # symbols that lines end on
        ("dash into a triangle", [b"-\x10"], (0, 0), {"E"}),
        ("dash from an arrow's tail", [b"\x1b-"], (0, 1), {"W"}),
        ("dash between two nodes", [b"\xe9-\xf0"], (0, 1), {"W", "E"}),
        ("plus below a node", [b"\xe9", b"+--"], (1, 0), {"N", "E"}),
        # rounded corners, dots and double lines
        ("dot as a corner", [b".--", b"|"], (0, 0), {"E", "S"}),
        ("dot over an apostrophe", [b"--.", b"--'"], (0, 2), {"W", "S"}),
        ("apostrophe as a corner", [b"|", b"'--"], (1, 0), {"N", "E"}),
        ("comma as a corner", [b",--", b"|"], (0, 0), {"E", "S"}),
        ("o on a line", [b"--o--"], (0, 2), {"W", "E"}),
        ("star on a bar", [b"|", b"*", b"|"], (1, 0), {"N", "S"}),
        ("double line", [b"<====>"], (0, 2), {"W", "E"}),
    ]
    # The diagonal files join slashes at edge middles, as glyphfont does.
    DIAGONAL_CASES = [
        ("slash after a line", [b"--/"], (0, 2), {"W", "N"}),
        ("slash on a bar", [b"/", b"|"], (0, 0), {"S", "E"}),
        ("slash on a slash", [b"/", b"/"], (1, 0), {"N", "W"}),
        ("dash under a slash", [b"/", b"-"], (1, 0), set()),
        ("backslash after a line", [b"--\\"], (0, 2), {"W", "S"}),
        ("slashes meeting in a slant", [b"/\\", b"||"], (0, 0), {"E", "S"}),
        ("backslash meeting a slash", [b"/\\", b"||"], (0, 1), {"W", "S"}),
        ("two slashes in text", [b"//"], (0, 0), set()),
    ]

    # The square files' slashes run corner to corner; a half that meets a line turns
    # into arms to it.
    SQUARE_CASES = [
        ("slash as a corner", [b"/--", b"|"], (0, 0), {"E", "S"}),
        ("backslash as a corner", [b"--\\", b"  |"], (0, 2), {"W", "S"}),
        ("slash under a bar", [b"|", b"/"], (1, 0), {"N"}),
        ("slash beside a bar", [b"|/"], (0, 1), set()),
        ("slash after one dash", [b"x-/"], (0, 2), set()),
    ]

    def test_junction_rules(self):
        for definition in all_files():
            cases = self.CASES + (self.DIAGONAL_CASES if definition in diagonal_files()
                                  else self.SQUARE_CASES)
            with self.subTest(definition=os.path.basename(definition)):
                for name, text, (row, column), expected in cases:
                    cell = self.render(text, definition).cell(row, column)
                    self.assertEqual(reaches(cell), expected, name)

    def test_a_rounded_corner_at_a_plus_is_no_slash(self):
        # A '.' above or a "'" below a '+' on a line (".---+" over "'---" in a tree)
        # sends what a slash at its top corner sends; the '+' stays the line's end.
        for definition in all_files():
            with self.subTest(definition=os.path.basename(definition)):
                end = self.render([b"--+"], definition).cell(0, 2)
                for text in ([b"--+", b"  '--"], [b"  .--", b"--+"]):
                    self.assertEqual(self.render(text, definition).cell(text.index(b"--+"), 2), end, text)

    def test_characters_in_text_keep_their_own_shape(self):
        # The character alone, and the same character where a line would join it.
        cases = [(b"+", [b"C++"], (0, 1)), (b">", [b"x>y"], (0, 1)),
                 (b">", [b"=>"], (0, 1)), (b"v", [b"---", b" v "], (1, 1)),
                 (b"v", [b"+----+", b"|vat |"], (1, 1)),
                 (b"/", [b"n/a", b"---"], (0, 1)), (b"\\", [b"---", b"a\\b"], (1, 1)),
                 (b"-", [b"a-b"], (0, 1)), (b"-", [b"| - |"], (0, 2)),
                 (b">", [b"x->y"], (0, 2)), (b"-", [b"x->y"], (0, 1)),
                 (b".", [b"o.k.", b"|  |"], (0, 1)), (b"o", [b"foo-bar"], (0, 2)),
                 (b"=", [b"a == b"], (0, 2)), (b"'", [b"|", b"don't"], (1, 3)),
                 (b"*", [b"-*- c -*-"], (0, 1)), (b"o", [b"o-o"], (0, 2))]
        for letter in b"A0x\x82\xe1\x0e":
            char = bytes([letter])
            cases.append((char, [b" | ", b"-" + char + b"-", b" | "], (1, 1)))
            cases.append((char, [b" / ", b"\\" + char + b"/", b" \\ "], (1, 1)))
            cases.append((char, [b" \xb3 ", b"\xc4" + char + b"\xc4", b" \xb3 "], (1, 1)))
            cases.append((char, [b"\xda\xc4\xbf", b"\xb3" + char + b"\xb3", b"\xc0\xc4\xd9"],
                          (1, 1)))
        for definition in all_files():
            with self.subTest(definition=os.path.basename(definition)):
                for char, text, (row, column) in cases:
                    alone = self.render([char], definition).cell(0, 0)
                    self.assertEqual(self.render(text, definition).cell(row, column), alone, text)

    def test_text_stays_text(self):
        # Every cell of these lines is the character drawn alone: slashes that go on
        # no line, minus signs, equals signs and underscores in words and numbers.
        texts = [b"TCP/IP and/or 1/2", b"C:\\dir\\file", b"|-2048", b"a = b", b"l_quantity",
                 b"x-y o.k. v1.2 <br>", b"(1.00 -\xb3", b"|/* file */"]
        # Two slashes side by side stay two (in glyphfont's slant files too, where only
        # a line or a slash above or below makes them the slant's two strokes a row).
        texts += [b"http://x.org/a", b"// c /* c */"]
        for definition in all_files():
            alone = {}
            with self.subTest(definition=os.path.basename(definition)):
                for text in texts:
                    picture = self.render([text], definition)
                    for column, byte in enumerate(text):
                        if byte not in alone:
                            alone[byte] = self.render([bytes([byte])], definition).cell(0, 0)
                        self.assertEqual(picture.cell(0, column), alone[byte],
                                         "%r, column %d" % (text, column))

    def test_arrowheads_differ_from_the_characters_and_touch_the_line(self):
        for definition in square_files() + (SCREEN,):
            for text, cell, char, side in (([b"-->"], (0, 2), b">", "W"),
                                           ([b"<--"], (0, 0), b"<", "E"),
                                           ([b"|", b"v"], (1, 0), b"v", "N"),
                                           ([b"|", b"V"], (1, 0), b"V", "N"),
                                           ([b"^", b"|"], (0, 0), b"^", "S")):
                with self.subTest(definition=os.path.basename(definition), text=text):
                    drawn = self.render(text, definition).cell(*cell)
                    self.assertNotEqual(drawn, self.render([char], definition).cell(0, 0))
                    self.assertIn(side, reaches(drawn))

    def test_the_sixteen_screen_glyphs_follow_glyphfont(self):
        # The same strokes along the same paths, at the file's own line weight: every
        # ink dot lies within one dot of glyphfont's (columns doubled), both ways. A
        # slash is drawn with bars above and below, which meet both of its strokes.
        def near(ours, theirs):
            return all(any(theirs[y + dy][x + dx]
                           for dy in (-1, 0, 1) for dx in (-1, 0, 1)
                           if 0 <= y + dy < 16 and 0 <= x + dx < 16)
                       for y in range(16) for x in range(16) if ours[y][x])
        for code, rows in SCREEN_GLYPHS.items():
            with self.subTest(code=hex(code)):
                if code in (0x2F, 0x5C):
                    ours = self.render([b"|", bytes([code]), b"|"], SCREEN).cell(1, 0)
                else:
                    ours = self.render([bytes([code])], SCREEN).cell(0, 0)
                theirs = doubled(rows)
                self.assertTrue(near(ours, theirs) and near(theirs, ours))
                self.assertEqual(reaches(ours), reaches(theirs))

    def test_square_corners_and_straight_tees(self):
        # Corners and tees reach the same edges in every file; only the square files
        # pass through the middle of the cell.
        for square in square_files():
            w, h = cell_of(square)
            for code in (0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1):
                with self.subTest(definition=os.path.basename(square), code=hex(code)):
                    cell = self.render([bytes([code])], square).cell(0, 0)
                    diagonal = self.render([bytes([code])], SCREEN).cell(0, 0)
                    self.assertEqual(reaches(cell), reaches(diagonal))
                    self.assertTrue(any(cell[y][x] for y in (h // 2 - 1, h // 2)
                                        for x in (w // 2 - 1, w // 2)))
                    self.assertFalse(diagonal[7][7] or diagonal[8][8])

    def test_the_default_files_box_lines_are_unions_of_straight_strokes(self):
        # ┌ ┬ ├ ┼ and the rest: every ink dot lies on the horizontal stroke (its rows,
        # toward an arm) or the vertical one (its columns, toward an arm), and both
        # strokes are whole.
        horizontal = self.render([b"\xc4"]).cell(0, 0)
        vertical = self.render([b"\xb3"]).cell(0, 0)
        rows = {y for y, row in enumerate(horizontal) if any(row)}
        columns = {x for x in range(8) if any(row[x] for row in vertical)}
        for code in (0xDA, 0xBF, 0xC0, 0xD9, 0xC2, 0xC1, 0xC3, 0xB4, 0xC5):
            with self.subTest(code=hex(code)):
                cell = self.render([bytes([code])]).cell(0, 0)
                arms = reaches(cell)
                allowed = set()
                for y in rows:
                    xs = range(min(columns) if "W" not in arms else 0,
                               8 if "E" in arms else max(columns) + 1)
                    allowed |= {(x, y) for x in xs}
                for x in columns:
                    ys = range(min(rows) if "N" not in arms else 0,
                               16 if "S" in arms else max(rows) + 1)
                    allowed |= {(x, y) for y in ys}
                ink = {(x, y) for y in range(16) for x in range(8) if cell[y][x]}
                self.assertEqual(ink, allowed)

    def test_a_lone_slash_runs_corner_to_corner(self):
        for definition in all_files():
            w, h = cell_of(definition)
            with self.subTest(definition=os.path.basename(definition)):
                slash = self.render([b"/"], definition).cell(0, 0)
                self.assertTrue(slash[0][w - 1] and slash[h - 1][0])
                self.assertEqual(self.render([b"\\"], definition).cell(0, 0),
                                 tuple(tuple(reversed(row)) for row in slash))


class TextRows(Rendering):
    def test_text_rows_never_touch(self):
        # Descenders and brackets over accented capitals: at least one row of paper
        # between the lowest ink of the first line and the highest of the second.
        text = [b"gjpqy_x,;()[]{}\x87\xe7", b"\x90\x8e\x8f\x99\x9a\xa5\x80\xb5ABC"]
        for definition in all_files():
            h = cell_of(definition)[1]
            with self.subTest(definition=os.path.basename(definition)):
                picture = self.render(text, definition)
                inked = [y for y in range(picture.height)
                         if any(picture.ink(x, y) for x in range(picture.width))]
                split = (MARGIN[1] + 1) * h
                lowest = max(y for y in inked if y < split)
                highest = min(y for y in inked if y >= split)
                self.assertGreaterEqual(highest - lowest, 2, (lowest, highest))


# Codes that a text can hold but that have no picture: 0, the blank and 255 (a blank in
# code page 437). 13 and 26 cannot be drawn: they end a line and the text.
BLANK_CODES = (0, 32, 255)


class Coverage(Rendering):
    def test_every_code_has_a_picture_of_its_own(self):
        # The codes on the second line: the first line end (CR) makes a lone LF, code 10,
        # an ordinary character.
        codes = [c for c in range(256) if c not in (13, 26)]
        text = [b"", b" ".join(bytes([c]) for c in codes)]
        for definition in all_files():
            with self.subTest(definition=os.path.basename(definition)):
                picture = self.render(text, definition)
                cells = {c: picture.cell(1, 2 * i) for i, c in enumerate(codes)}
                blank = [c for c, cell in cells.items() if not any(map(any, cell))]
                self.assertEqual(blank, list(BLANK_CODES))
                owners = {}
                for c, cell in cells.items():
                    owners.setdefault(cell, []).append(c)
                # '|' is drawn as the box line '│', on purpose.
                shared = [[hex(c) for c in group] for group in owners.values()
                          if len(group) > 1 and group not in (list(BLANK_CODES), [0x7C, 0xB3])]
                self.assertEqual(shared, [], "codes drawn with one picture")


def ink_runs(dots):
    """The lengths of the runs of ink along a line of dots."""
    lengths, length = [], 0
    for dot in list(dots) + [0]:
        if dot:
            length += 1
        elif length:
            lengths.append(length)
            length = 0
    return lengths


class StrokeWidth(Rendering):
    # Texts whose every cell is a straight line, a tee, a cross or an arrow: each stroke
    # that crosses a cell edge crosses it square, so the ink along the edge is the
    # stroke's width.
    TEXTS = [
        [b"+--+--+", b"|  |  |", b"+--+--+", b"|  |", b"+--+"],
        [b" \xb3  \xb3", b"\xc4\xc5\xc4\xc4\xc5\xc4", b" \xb3  \xb3"],
        [b"\xce\xcd\xce", b"\xba \xba", b"\xce\xcd\xce"],
        [b"\xd8\xd7\xcb\xca\xc5"],
        [b"--> <-- \x1b\xc4\xc4", b"|  ^  \xb3", b"v  |  \x19"],
        [b"-|-", b" + ", b" | "],
    ]

    def test_horizontal_and_vertical_strokes_have_one_width(self):
        for definition in all_files():
            with self.subTest(definition=os.path.basename(definition)):
                width, height = cell_of(definition)
                widths = {"across": set(), "down": set()}
                for text in self.TEXTS:
                    picture = self.render(text, definition)
                    for row, line in enumerate(text):
                        for column, byte in enumerate(line):
                            if byte == 32:
                                continue
                            cell = picture.cell(row, column)
                            for y in (0, height - 1):          # vertical strokes: dots across
                                widths["across"].update(ink_runs(cell[y]))
                            for x in (0, width - 1):           # horizontal strokes: dots down
                                widths["down"].update(ink_runs(dots[x] for dots in cell))
                self.assertEqual(len(widths["across"]), 1, widths)
                self.assertEqual(widths["across"], widths["down"])


if __name__ == "__main__":
    unittest.main()
