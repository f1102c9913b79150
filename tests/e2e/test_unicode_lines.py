"""The characters beyond code page 437 that the shipped files draw as themselves: every
character of the Box Drawing and Block Elements blocks alone and beside lines of every
kind, closed boxes of every weight, heavy strokes against light ones, the eighths, the
braille dots, junctions of mixed weights, the shapes and arrows against their old
stand-ins, and the real diagrams of the shared corpus as txt2pcx-explain lists them."""
import os
import subprocess
import sys
import unittest

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import DEFINITION_FILES, SOURCE_DIR, TXT2PCX, read, run, scratch, write  # noqa: E402

EXPLAIN = os.path.join(SOURCE_DIR, "tools", "explain_text.py")
CORPUS = os.path.join(SOURCE_DIR, "..", "shared", "corpus", "real")
BOX_BLOCK = [chr(c) for c in range(0x2500, 0x2580)]
BLOCK_ELEMENTS = [chr(c) for c in range(0x2580, 0x25A0)]
# Lines of each kind that a character is drawn beside: (left and right, above and below).
LINES = {"light": ("─", "│"), "heavy": ("━", "┃"), "double": ("═", "║")}
# The line characters that grow branches toward the lines beside them: drawn among
# lines they are the junction they make, which has a character of its own.
GROWING = set("─│━┃")
SHAPES = "●○◉◎◆◇■□▪▫▶◀▲▼△▽▷◁→←↑↓↔↕⇒⇐⇔×÷·⋅•…‾‖⁰¹²³⁴⁵⁶⁷⁸⁹₀₁₂₃₄₅₆₇₈₉"


class Picture:
    """A text drawn by txt2pcx, decoded by Pillow, cut into the cells of its characters."""

    def __init__(self, test, text, definition):
        test.count = getattr(test, "count", 0) + 1
        source = write(os.path.join(test.folder, "t%d.txt" % test.count), text.encode())
        target = os.path.join(test.folder, "t%d.pcx" % test.count)
        status, out, err = run(TXT2PCX, source, target, definition)
        test.assertEqual(status, 0, out + err)
        self.width, self.height = (int(n) for n in out.split(b"\r\n")[1].split()[1:3])
        with Image.open(target) as image:
            self.image = image.convert("L")
        # The canvas has two cells of paper left and right, one above and below.
        self.left, self.top = 2 * self.width, self.height

    def cell(self, column, line):
        x, y = self.left + column * self.width, self.top + line * self.height
        return self.image.crop((x, y, x + self.width, y + self.height)).tobytes()

    def ink(self, column, line):
        """The ink dots of a cell as a set of (x, y)."""
        data = self.cell(column, line)
        return {(i % self.width, i // self.width) for i, value in enumerate(data) if value == 0}


def strokes(dots):
    """The number of 8-connected pieces of a set of dots."""
    left, count = set(dots), 0
    while left:
        count += 1
        todo = [left.pop()]
        while todo:
            x, y = todo.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    if (x + dx, y + dy) in left:
                        left.remove((x + dx, y + dy))
                        todo.append((x + dx, y + dy))
    return count


def explain(text_path, definition):
    done = subprocess.run(["/usr/bin/python3", "-B", EXPLAIN, text_path, definition],
                          capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
    return done.returncode, done.stdout.decode()


def listed(listing):
    """{character: how it is drawn} from txt2pcx-explain's list."""
    return {chr(int(line[2:8], 16)): line[12:37].strip() for line in listing.split("\n")[1:]
            if line.startswith("U+")}


class UnicodeLines(unittest.TestCase):
    def setUp(self):
        self.folder = scratch(self)

    def test_every_box_and_block_character_has_a_picture_of_its_own_alone_and_beside_lines(self):
        characters = BOX_BLOCK + BLOCK_ELEMENTS
        for definition in DEFINITION_FILES:
            name = os.path.basename(definition)
            # Alone (three columns apart, past every digit a neighbour sends), then between
            # lines of each kind, left and right and above and below.
            contexts = {"alone": ("  ".join(characters) + "\n", lambda i: (3 * i, 0))}
            for kind, (across, down) in LINES.items():
                contexts[kind + " beside"] = (
                    "".join(across + c + across + " " for c in characters) + "\n",
                    lambda i: (4 * i + 1, 0))
                contexts[kind + " above and below"] = (
                    "\n".join(" ".join(row) for row in (
                        [down] * len(characters), characters, [down] * len(characters))) + "\n",
                    lambda i: (2 * i, 1))
            for context, (text, place) in contexts.items():
                with self.subTest(definition=name, context=context):
                    picture = Picture(self, text, definition)
                    seen = {}
                    for i, c in enumerate(characters):
                        seen.setdefault(picture.cell(*place(i)), []).append(c)
                    alike = [group for group in seen.values() if len(group) > 1
                             and not (context != "alone" and set(group) & GROWING and len(group) == 2)]
                    self.assertEqual(alike, [])
                    if context == "alone":
                        self.assertEqual(picture.ink(*place(characters.index("█"))),
                                         {(x, y) for x in range(picture.width) for y in range(picture.height)})

    def test_boxes_of_every_weight_are_closed(self):
        boxes = {
            "light": "┌──┐\n│  │\n└──┘\n", "heavy": "┏━━┓\n┃  ┃\n┗━━┛\n",
            "double": "╔══╗\n║  ║\n╚══╝\n", "rounded": "╭──╮\n│  │\n╰──╯\n",
            "heavy sides, light top": "┎──┒\n┃  ┃\n┖──┚\n", "light sides, heavy top": "┍━━┑\n│  │\n┕━━┙\n",
            "heavy tees in light lines": "┌─┰─┐\n│ ┃ │\n┝━╋━┥\n│ ┃ │\n└─┸─┘\n",
            "mixed weights in one line": "┌─╼━┓\n╽   ┃\n┗━╾─┚\n",
            "lines growing their junctions": "┏━━━┓\n┃   ┃\n━━━━━\n┃   ┃\n┗━━━┛\n",
        }
        for definition in DEFINITION_FILES:
            for what, text in boxes.items():
                with self.subTest(definition=os.path.basename(definition), box=what):
                    picture = Picture(self, text, definition)
                    image = picture.image.copy()
                    ImageDraw.floodfill(image, (0, 0), 128)
                    insides = [(1, 1)] if "junctions" not in what and "tees" not in what else [(1, 1), (3, 3)]
                    for column, line in insides:
                        x = picture.left + column * picture.width + picture.width // 2
                        y = picture.top + line * picture.height + picture.height // 2
                        self.assertEqual(image.getpixel((x, y)), 255, "the fill reached the inside")

    def test_heavy_strokes_are_about_twice_as_wide_as_light_ones(self):
        for definition in DEFINITION_FILES:
            with self.subTest(definition=os.path.basename(definition)):
                picture = Picture(self, "│ ┃ ─ ━\n", definition)
                light_v = {x for x, _ in picture.ink(0, 0)}
                heavy_v = {x for x, _ in picture.ink(2, 0)}
                light_h = {y for _, y in picture.ink(4, 0)}
                heavy_h = {y for _, y in picture.ink(6, 0)}
                self.assertEqual(len(light_v), len(light_h))
                self.assertEqual(len(heavy_v), len(heavy_h))
                self.assertGreaterEqual(len(heavy_v), 2 * len(light_v) - (len(light_v) > 1))
                self.assertTrue(light_v < heavy_v and light_h < heavy_h, "the heavy band holds the light one")

    def test_the_eighths_stand_at_eight_heights_and_widths(self):
        for definition in DEFINITION_FILES:
            with self.subTest(definition=os.path.basename(definition)):
                picture = Picture(self, "  ".join("▁▂▃▄▅▆▇█▏▎▍▌▋▊▉") + "\n", definition)
                heights = [len({y for _, y in picture.ink(3 * i, 0)}) for i in range(8)]
                widths = [len({x for x, _ in picture.ink(3 * i, 0)}) for i in list(range(8, 15)) + [7]]
                self.assertEqual(heights, sorted(set(heights)))
                self.assertEqual(len(heights), 8)
                self.assertEqual(widths, sorted(set(widths)))
                self.assertEqual((heights[-1], widths[0], widths[-1]),
                                 (picture.height, round(picture.width / 8), picture.width))
                # Each grows from the bottom, or from the left.
                for i in range(8):
                    self.assertIn(picture.height - 1, {y for _, y in picture.ink(3 * i, 0)})
                    self.assertIn(0, {x for x, _ in picture.ink(3 * (7 + i), 0)})  # █ ▏ ... ▉

    def test_each_braille_pattern_shows_as_many_dots_as_its_bits(self):
        patterns = [chr(0x2800 + bits) for bits in range(256)]
        for definition in DEFINITION_FILES:
            with self.subTest(definition=os.path.basename(definition)):
                # Side by side and one above another, as a plot draws them: no dot meets
                # a dot of the next cell.
                picture = Picture(self, "\n".join("".join(patterns[i:i + 16]) for i in range(0, 256, 16)) + "\n",
                                  definition)
                counts = [strokes(picture.ink(i % 16, i // 16)) for i in range(256)]
                self.assertEqual(counts, [bin(bits).count("1") for bits in range(256)])
                whole = {(x + column * picture.width, y + line * picture.height)
                         for column in range(16) for line in range(16) for x, y in picture.ink(column, line)}
                self.assertEqual(strokes(whole), sum(counts))
                self.assertEqual(len(set(picture.cell(i % 16, i // 16) for i in range(256))), 256)

    def test_lines_meet_with_the_junction_of_their_weights(self):
        # (a text with a line that grows a branch, the same with the junction itself):
        # the cell at (column, line) is alike in both.
        cases = [
            ("━━━\n │ \n", "━┯━\n │ \n", (1, 0)),
            ("━━━\n ┃ \n", "━┳━\n ┃ \n", (1, 0)),
            ("───\n ┃ \n", "─┰─\n ┃ \n", (1, 0)),
            (" ┃ \n━┃━\n ┃ \n", " ┃ \n━╋━\n ┃ \n", (1, 1)),
            (" │ \n━│━\n │ \n", " │ \n━┿━\n │ \n", (1, 1)),
            (" ┃ \n─┃─\n ┃ \n", " ┃ \n─╂─\n ┃ \n", (1, 1)),
            ("┃\n━\n┃\n", "┃\n╋\n┃\n", (0, 1)),
            ("│━━\n", "┝━━\n", (0, 0)),
        ]
        for definition in DEFINITION_FILES:
            for grown, junction, (column, line) in cases:
                with self.subTest(definition=os.path.basename(definition), text=grown):
                    self.assertEqual(Picture(self, grown, definition).cell(column, line),
                                     Picture(self, junction, definition).cell(column, line))

    def test_continued_lines_are_one_stroke(self):
        texts = ["╶──╴", "╺━━╸", "─╼━╾─", "╷\n│\n╵", "╻\n┃\n╹", "╲╱╲╱", "╳╳╳", "╱\n╲", "╭╮\n╰╯"]
        for definition in DEFINITION_FILES:
            for text in texts:
                with self.subTest(definition=os.path.basename(definition), text=text):
                    picture = Picture(self, text + "\n", definition)
                    rows = text.split("\n")
                    dots = {(x + column * picture.width, y + line * picture.height)
                            for line, row in enumerate(rows) for column in range(len(row))
                            for x, y in picture.ink(column, line)}
                    self.assertEqual(strokes(dots), 1)
        # A dashed line reaches both edges of its cell in the band of the solid line.
        for definition in DEFINITION_FILES:
            picture = Picture(self, "─┄┅┈┉╌╍─\n", definition)
            band = {y for _, y in picture.ink(0, 0)}
            for column in range(1, 7):
                with self.subTest(definition=os.path.basename(definition), column=column):
                    ink = picture.ink(column, 0)
                    edges = {x for x, _ in ink if x in (0, picture.width - 1)}
                    self.assertEqual(edges, {0, picture.width - 1})
                    self.assertTrue(band <= {y for _, y in ink})

    def test_shapes_differ_from_their_old_stand_ins(self):
        for definition in DEFINITION_FILES:
            lines = read(definition).split(b"\r\n")
            # Without its glyphs of code points and without a fallback font: the stand-ins.
            plain = write(os.path.join(self.folder, "plain.def"),
                          b"\r\n".join(line for line in lines if not line.startswith(b"#U+")) + b"@\r\n")
            text = write(os.path.join(self.folder, "shapes.txt"), (SHAPES + "\n").encode())
            status, listing = explain(text, definition)
            self.assertEqual(status, 0)
            self.assertEqual(set(listed(listing).values()), {"own glyph"}, listing)
            new = Picture(self, "  ".join(SHAPES) + "\n", definition)
            old = Picture(self, "  ".join(SHAPES) + "\n", plain)
            for i, c in enumerate(SHAPES):
                if c in "○■▲▼←↑↓↔↕÷·•²":   # code page 437 has these: they stay
                    continue
                with self.subTest(definition=os.path.basename(definition), character=c):
                    self.assertNotEqual(new.cell(3 * i, 0), old.cell(3 * i, 0))
                    self.assertTrue(new.ink(3 * i, 0))

    @unittest.skipUnless(os.path.isdir(CORPUS), "no corpus of real diagrams beside the project")
    def test_the_corpus_draws_its_lines_blocks_braille_shapes_and_letters_as_themselves(self):
        sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
        import make_deffile
        points = {}
        make_deffile.load_psf("/usr/share/consolefonts/Uni2-Terminus16.psf.gz", 1, points)
        names = sorted(n for n in os.listdir(CORPUS) if n.endswith(".txt"))
        self.assertTrue(names)
        checked = 0
        for name in names:
            status, listing = explain(os.path.join(CORPUS, name), DEFINITION_FILES[0])
            self.assertEqual(status, 0, name)
            for c, how in listed(listing).items():
                point = ord(c)
                if (0x2500 <= point < 0x25A0 or 0x2800 <= point < 0x2900 or c in SHAPES
                        or point in points):
                    checked += 1
                    with self.subTest(diagram=name, character=c):
                        self.assertEqual(how, "own glyph")
        self.assertGreater(checked, 0)


if __name__ == "__main__":
    unittest.main()
