"""txt2pcx end to end, SVG pictures: a picture name ending in ".svg" (any case) gives an
SVG document that Python's XML reader parses, of the PCX picture's size, which
rsvg-convert (librsvg) draws at scale 1 dot for dot as Pillow reads the PCX picture of
the same text; with the PCX run's report, error lines and statuses."""
import concurrent.futures
import io
import os
import random
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_support import fill_a_small_disk  # noqa: E402
from support import (DEFINITION_FILES, SOURCE_DIR, TXT2PCX, SmallPictureRuns,  # noqa: E402
                     install_program, read, report, run, scratch, write)

Image.MAX_IMAGE_PIXELS = None
SVG = "{http://www.w3.org/2000/svg}"
CORPUS = os.path.join(SOURCE_DIR, "..", "shared", "corpus", "real")
# Cells of 3 by 2 dots: '#' fills its cell with 1 dots, every other character draws 0s.
BLOCK_FONT = b"#35 0 0 0 0 1\r\n'   '\r\n'   '\r\n> 0\r\n'###'\r\n'###'\r\n> 1 0\r\n"


def pcx_dots(path):
    """(width, height, one byte per dot: 1 white, 0 black) as Pillow reads the file."""
    with Image.open(path) as image:
        return image.size + (bytes(1 if v else 0 for v in image.convert("L").tobytes()),)


def rsvg_dots(path):
    """The document drawn by rsvg-convert at scale 1, as pcx_dots; a dot that is not
    opaque black or white is 2, so that it never matches."""
    drawn = subprocess.run(["rsvg-convert", "--format", "png", path], capture_output=True, check=True).stdout
    with Image.open(io.BytesIO(drawn)) as image:
        colours = {(0, 0, 0, 255): 0, (255, 255, 255, 255): 1}
        return image.size + (bytes(colours.get(v, 2) for v in image.convert("RGBA").getdata()),)


def parse(path):
    """The root element; the document must be well-formed XML."""
    return ElementTree.parse(path).getroot()


class Pictures(unittest.TestCase):
    """The SVG shows the PCX picture's dots."""

    def setUp(self):
        self.work = scratch(self)

    def both(self, text, font, *extra):
        """Renders text as o.pcx and as o.svg; checks that both runs report alike, that
        the document is SVG of the picture's size and that rsvg-convert draws it as
        Pillow reads the PCX file. Returns the document's root and its bytes."""
        write(os.path.join(self.work, "t.txt"), text)
        runs = {name: run(TXT2PCX, "t.txt", name, font, *extra, cwd=self.work) for name in ("o.pcx", "o.svg")}
        self.assertEqual(runs["o.svg"], runs["o.pcx"])
        self.assertEqual((runs["o.svg"][0], runs["o.svg"][2]), (0, b""))
        svg = os.path.join(self.work, "o.svg")
        root = parse(svg)
        expected = pcx_dots(os.path.join(self.work, "o.pcx"))
        width, height = expected[:2]
        self.assertEqual(root.tag, SVG + "svg")
        self.assertEqual((root.get("width"), root.get("height"), root.get("viewBox")),
                         (f"{width}px", f"{height}px", f"0 0 {width} {height}"))
        self.assertEqual(root.get("shape-rendering"), "crispEdges")
        self.assertEqual(rsvg_dots(svg), expected)
        return root, read(svg)

    def test_the_examples_with_each_shipped_definition_file_with_and_without_invert(self):
        # The ink covers the characters' dots either way, so /i swaps the two colours
        # and nothing else: the files have the same size.
        examples = os.path.join(SOURCE_DIR, "examples")
        names = sorted(name for name in os.listdir(examples) if name.endswith(".txt"))
        self.assertTrue(names)
        for name in names:
            for font in DEFINITION_FILES:
                with self.subTest(example=name, font=os.path.basename(font)):
                    text = read(os.path.join(examples, name))
                    plain, plain_bytes = self.both(text, font)
                    inverted, inverted_bytes = self.both(text, font, "/i")
                    self.assertEqual(len(inverted_bytes), len(plain_bytes))
                    # The shipped files draw black on white paper: the paper's rectangle;
                    # the ink is the document's fill.
                    colours = lambda root: (root[0].tag, root[0].get("fill"), root.get("fill"))
                    self.assertEqual(colours(plain), (SVG + "rect", "#fff", "#000"))
                    self.assertEqual(colours(inverted), (SVG + "rect", "#000", "#fff"))
                    # Letters are drawn by markers of their sets where they recur.
                    if name == "table.txt":
                        self.assertIn(b"<marker ", plain_bytes)

    def test_the_real_diagrams_with_each_shipped_definition_file_with_and_without_invert(self):
        # 113 diagrams of every kind (boxes, trees, tables, CJK labels), 6 runs each.
        if not os.path.isdir(CORPUS):
            self.skipTest("no corpus of real diagrams beside the project")
        names = sorted(name for name in os.listdir(CORPUS) if name.endswith(".txt"))

        def check(job):
            name, font, extra = job
            work = os.path.join(self.work, f"{name}-{os.path.basename(font)}-{len(extra)}")
            os.makedirs(work)
            source = os.path.join(CORPUS, name)
            for picture in ("o.pcx", "o.svg"):
                done = run(TXT2PCX, source, picture, font, *extra, cwd=work)
                if done[0] != 0:
                    return f"{name}: {done}"
            if rsvg_dots(os.path.join(work, "o.svg")) != pcx_dots(os.path.join(work, "o.pcx")):
                return f"{name} {os.path.basename(font)} {extra}: rsvg-convert draws other dots"
            return None

        jobs = [(name, font, extra) for name in names for font in DEFINITION_FILES for extra in [(), ("/i",)]]
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            failures = [failure for failure in pool.map(check, jobs) if failure]
        self.assertEqual(failures, [])

    def test_a_set_drawn_thousands_of_times_and_sets_drawn_once(self):
        # The list of cells fills (65,536 places) and is written more than once; a set
        # drawn once or a few times stays rectangles in place, a set drawn often becomes
        # a marker.
        font = write(os.path.join(self.work, "f.def"),
                     b"#97 0 0 0 0 1\r\n'    '\r\n' ## '\r\n' #  '\r\n'    '\r\n> 1 0\r\n"
                     b"#98 0 0 0 0 2\r\n'    '\r\n' #  '\r\n'  # '\r\n'    '\r\n> 2 0\r\n")
        for text, markers in [(b"\r\n".join([b"a" * 400] * 400), 1), (b"b", 0), (b"ab" * 3, 0), (b"ab" * 40, 2)]:
            with self.subTest(text=text[:8]):
                root, data = self.both(text, font)
                self.assertEqual(data.count(b"<marker "), markers)
                self.both(text, font, "/i")

    def test_sets_of_random_dots_drawn_by_their_outlines(self):
        # Holes, dots that meet only at a corner, ink at the cell's edges: 40 sets of 9 x 7
        # random dots, each drawn often (a marker) or once (its outline in place).
        picker = random.Random(31)
        glyphs, sets = [], [b"'" + b" " * 9 + b"'\r\n" * 1 + b"> 0\r\n"]
        for k in range(1, 41):
            glyphs.append(b"#%d 0 0 0 0 %d\r\n" % (64 + k, k))
            rows = b"".join(b"'" + bytes(picker.choice(b" *") for _ in range(9)) + b"'\r\n" for _ in range(7))
            sets.append(rows + b"> %d 0\r\n" % k)
        font = write(os.path.join(self.work, "random.def"), b"".join(glyphs + sets))
        letters = bytes(range(65, 105))
        lines = [bytes(picker.choice(letters[:20]) for _ in range(60)) for _ in range(20)] + [letters[20:]]
        for extra in [(), ("/i",)]:
            with self.subTest(extra=extra):
                _, data = self.both(b"\r\n".join(lines) + b"\r\n", font, *extra)
                self.assertIn(b"<marker ", data)

    def test_every_cell_width_from_1_to_31_dots_with_an_empty_band(self):
        # Lines 2 apart leave a band row of no glyph between them.
        for width in range(1, 32):
            with self.subTest(width=width):
                font = write(os.path.join(self.work, "f.def"),
                             b"% 1 2\r\n'" + b"*" * width + b"'\r\n' '\r\n> 0\r\n"
                             b"#97 0 0 0 0 1\r\n'" + b"* " * (width // 2) + b"*" * (width % 2) + b"'\r\n'"
                             + b"*" * width + b"'\r\n> 1 0\r\n")
                self.both(b"ab a\r\n\r\nba\r\n", font)
                self.both(b"ab a\r\n\r\nba\r\n", font, "/i")

    def test_a_picture_20000_dots_wide(self):
        # 5,000 cells of 4 dots: random cells, so that rectangles start and end anywhere.
        font = write(os.path.join(self.work, "f.def"),
                     b"#120 0 0 0 0 1\r\n'    '\r\n'    '\r\n> 0\r\n'#  #'\r\n' ## '\r\n> 1 0\r\n")
        picker = random.Random(12)
        text = b"\r\n".join(bytes(picker.choice(b"x ") for _ in range(5000)) for _ in range(3))
        self.both(text, font)

    def test_no_ink_all_ink_and_ink_at_the_first_and_last_dot(self):
        # 3-dot cells, so that a line of 3 characters ends in fill dots that are not ink
        # even under /i.
        font = write(os.path.join(self.work, "block.def"), BLOCK_FONT)
        rows = [("no ink", b"   \r\n   \r\n", 0), ("all ink", b"###\r\n###\r\n", 1),
                ("the first and the last dot", b"# #\r\n  #\r\n#  \r\n", 1)]
        for name, text, paths in rows:
            for extra in [(), ("/i",)]:
                with self.subTest(name, extra=extra):
                    root, _ = self.both(text, font, *extra)
                    self.assertEqual([element.tag for element in root], [SVG + "rect"] + [SVG + "path"] * paths)

    def test_a_picture_of_no_dots_is_an_empty_document(self):
        # A PNG cannot hold it (201); an SVG of width 0 is valid and shows nothing.
        rows = [(b"'' '' > 0", report(2, 1, 0, 2, 0, 2), "0px", "2px"),
                (b"#65 0 0 0 0 1", report(2, 1, 0, 0, 0, 0), "0px", "0px")]
        for font, size_report, width, height in rows:
            with self.subTest(font=font):
                font = write(os.path.join(self.work, "zero.def"), font)
                write(os.path.join(self.work, "a.txt"), b"AA")
                self.assertEqual(run(TXT2PCX, "a.txt", "o.svg", font, cwd=self.work), (0, size_report, b""))
                root = parse(os.path.join(self.work, "o.svg"))
                self.assertEqual((root.get("width"), root.get("height")), (width, height))
                self.assertEqual([element.tag for element in root], [SVG + "rect"])


class Names(unittest.TestCase):
    def test_which_names_give_svg(self):
        work = scratch(self)
        font = write(os.path.join(work, "f.def"), b"#45 0 0 0 0 1\r\n'  '\r\n> 0\r\n'##'\r\n> 1 0\r\n")
        write(os.path.join(work, "plan.txt"), b"- -\r\n")
        rows = [("plan.svg", "plan.svg", b"<svg "), ("plan.SVG", "plan.SVG", b"<svg "),
                ("plan.sVg", "plan.sVg", b"<svg "), ("plan.svg.pcx", "plan.svg.pcx", b"\x0a\x05\x01\x01"),
                ("plan.svgz", "plan.svgz", b"\x0a\x05\x01\x01"), ("plan", "plan.pcx", b"\x0a\x05\x01\x01")]
        for name, written, magic in rows:
            with self.subTest(name=name):
                self.assertEqual(run(TXT2PCX, "plan", name, font, cwd=work), (0, report(3, 1, 2, 1, 6, 1), b""))
                self.assertEqual(read(os.path.join(work, written))[:len(magic)], magic)
                os.remove(os.path.join(work, written))


class Failures(SmallPictureRuns, unittest.TestCase):
    def test_files_that_cannot_be_written(self):
        os.symlink("/dev/full", os.path.join(self.work, "full.svg"))
        write(os.path.join(self.work, "t.svg"), b"-\r\n")
        rows = [("missing/o.svg", 3, b"Path not found"),
                ("full.svg", 101, b"Disk write error")]    # the document's start finds no room
        for picture, code, message in rows:
            with self.subTest(picture=picture):
                self.assertEqual(self.run_here(picture),
                                 (code, self.report + b"Filename: '%s'. %s.\r\n" % (picture.encode(), message), b""))
        # The text itself as the picture, or the definition file: refused before either
        # is truncated.
        self.assertEqual(self.run_here("t.svg", text="t.svg"),
                         (5, report(1, 1, 2, 2, 2, 2) + b"Filename: 't.svg'. File access denied.\r\n",
                          b"txt2pcx: t.svg: the text and the picture are the same file\n"))
        self.assertEqual(read(os.path.join(self.work, "t.svg")), b"-\r\n")
        definition = write(os.path.join(self.work, "f.svg"), read(self.font))
        self.assertEqual(self.run_here("f.svg", font=definition),
                         (5, self.report + b"Filename: 'f.svg'. File access denied.\r\n",
                          b"txt2pcx: f.svg: the definition file and the picture are the same file\n"))
        self.assertEqual(read(definition), read(self.font))
        self.assertFalse(os.path.exists(os.path.join(self.work, "missing")))

    def test_a_read_only_file_is_left_as_it_was(self):
        self.check_a_read_only_file_is_left_as_it_was("locked.svg")

    def test_a_disk_that_fills_while_the_picture_is_written(self):
        fill_a_small_disk(self, ".svg")


if __name__ == "__main__":
    unittest.main()
