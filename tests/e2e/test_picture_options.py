"""txt2pcx end to end, the picture's look: --paper, --ink, --scheme and --title, given
anywhere on the command line, in SVG (drawn by rsvg-convert, parsed as XML) and PNG
(decoded by Pillow); the line on standard error and the status that refuse them."""
import io
import os
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import DEFINITION_FILES, TXT2PCX, read, run, scratch, write  # noqa: E402

SVG = "{http://www.w3.org/2000/svg}"
OPTION_REFUSED = 68
PLAN = b"+----+   +---+\r\n| ab |-->| c |\r\n+----+   +---+\r\n"


def rgba(picture):
    """(width, height, RGBA tuples) of a PNG, or of an SVG as rsvg-convert draws it."""
    if picture.endswith(".svg"):
        drawn = subprocess.run(["rsvg-convert", "--format", "png", picture], capture_output=True, check=True).stdout
        image = Image.open(io.BytesIO(drawn))
    else:
        image = Image.open(picture)
    with image:
        return image.size + (list(image.convert("RGBA").getdata()),)


def plain_dots(picture):
    """One value a dot as Pillow reads a PCX picture: 1 white, 0 black."""
    with Image.open(picture) as image:
        return image.size + ([1 if v else 0 for v in image.convert("L").getdata()],)


def first_difference(shown, expected, width):
    """Where two lists of dots differ first, or "" (a diff of whole pictures takes minutes)."""
    for k, (a, b) in enumerate(zip(shown, expected)):
        if a != b:
            return f"dot {k % width}, {k // width}: {a}, not {b}"
    return "" if len(shown) == len(expected) else "a different size"


class Colours(unittest.TestCase):
    def setUp(self):
        self.work = scratch(self)
        write(os.path.join(self.work, "plan.txt"), PLAN)

    def draw(self, picture, *options):
        done = run(TXT2PCX, "plan", picture, *options, cwd=self.work)
        self.assertEqual((done[0], done[2]), (0, b""), done[1])
        return os.path.join(self.work, picture)

    def test_each_dot_takes_its_colour_in_svg_and_png(self):
        # Against the PCX picture's dots: the shipped file's paper is white (1). With /i
        # the characters draw the paper's value, so --paper colours them.
        white, black = (255, 255, 255, 255), (0, 0, 0, 255)
        red, clear, blue = (192, 0, 0, 255), (0, 0, 0, 0), (0, 0, 255, 255)
        rows = [
            ((), (), white, black),
            (("--paper=none",), (), clear, black),
            (("--ink=#c00000",), (), white, red),
            (("--ink=#C00000", "--paper=#00f"), (), blue, red),
            (("--paper=black", "--ink=white"), (), black, white),
            (("--paper=none", "--ink=#c00000"), ("/i",), red, clear),
        ]
        for font in DEFINITION_FILES:
            for options, invert, paper, ink in rows:
                for form in ("svg", "png"):
                    with self.subTest(font=os.path.basename(font), options=options, invert=invert, form=form):
                        expected = plain_dots(self.draw("o.pcx", font, *invert))
                        width, height, shown = rgba(self.draw("o." + form, *options, font, *invert))
                        self.assertEqual((width, height), expected[:2])
                        # A transparent dot's colour does not count.
                        shown = [clear if colour[3] == 0 else colour for colour in shown]
                        # Without /i the characters draw 0 (black); with it 1.
                        character = 1 if invert else 0
                        colours = {character: ink, 1 - character: paper} if invert else {0: ink, 1: paper}
                        self.assertEqual(first_difference(shown, [colours[dot] for dot in expected[2]], width), "")

    def test_the_png_palette_and_the_grey_picture_without_colours(self):
        with Image.open(self.draw("o.png")) as image:
            self.assertEqual((image.mode, image.info.get("transparency")), ("1", None))
        with Image.open(self.draw("o.png", "--paper=none")) as image:
            self.assertEqual(image.mode, "P")
            self.assertEqual(image.getpalette()[:6], [0, 0, 0, 255, 255, 255])
            self.assertEqual(image.info["transparency"], 1)  # dot 1, the paper, is clear

    def test_current_color_follows_the_text_colour(self):
        picture = self.draw("o.svg", "--ink=currentColor", "--paper=none")
        root = ElementTree.parse(picture).getroot()
        self.assertEqual(root.get("fill"), "currentColor")
        self.assertNotIn(SVG + "rect", [e.tag for e in root])
        # rsvg-convert draws currentColor as black, the default text colour.
        width, _, dots = plain_dots(self.draw("o.pcx"))
        self.assertEqual(first_difference(rgba(picture)[2], [(0, 0, 0, 255) if c == 0 else (0, 0, 0, 0)
                                                             for c in dots], width), "")

    def test_scheme_auto_leaves_out_the_paper_and_colours_the_ink_by_a_rule(self):
        picture = self.draw("o.svg", "--scheme=auto")
        data = read(picture)
        root = ElementTree.parse(picture).getroot()
        self.assertEqual([e.tag for e in root][:2], [SVG + "style", SVG + "path"])
        self.assertNotIn(SVG + "rect", [e.tag for e in root])
        style = root[0].text
        self.assertIn("@media (prefers-color-scheme:dark)", style)
        self.assertIn("." + root.get("class") + "{fill:#fff}", style)
        self.assertNotIn(b"<script", data)
        self.assertNotIn(b"font", data)
        # Drawn without a preference: dark ink on no paper.
        width, _, dots = plain_dots(self.draw("o.pcx"))
        self.assertEqual(first_difference(rgba(picture)[2], [(0, 0, 0, 255) if c == 0 else (0, 0, 0, 0)
                                                             for c in dots], width), "")


class Titles(unittest.TestCase):
    def test_the_title_is_escaped_and_read_back(self):
        work = scratch(self)
        write(os.path.join(work, "plan.txt"), PLAN)
        titles = ['Boxes "a" & <b>', "Ünïcödé — Latin-1 and beyond", "Latin-1 only: café", "日本語の図", "tab\there"]
        for title in titles:
            with self.subTest(title=title):
                self.assertEqual(run(TXT2PCX, f"--title={title}", "plan", "o.svg", cwd=work)[0], 0)
                root = ElementTree.parse(os.path.join(work, "o.svg")).getroot()
                self.assertEqual((root[0].tag, root[0].text), (SVG + "title", title))
                self.assertEqual((root.get("role"), root.get("aria-label")), ("img", title))
                self.assertEqual(run(TXT2PCX, "plan", "o.png", f"--title={title}", cwd=work)[0], 0)
                with Image.open(os.path.join(work, "o.png")) as image:
                    self.assertEqual(image.info["Title"], title)
                latin1 = all(ord(c) < 256 for c in title)
                self.assertEqual(b"tEXtTitle" in read(os.path.join(work, "o.png")), latin1)


class CommandLines(unittest.TestCase):
    def test_long_options_anywhere_and_the_lines_that_refuse_them(self):
        work = scratch(self)
        write(os.path.join(work, "plan.txt"), PLAN)
        font = DEFINITION_FILES[0]
        drawn = [
            ["--paper=none", "plan", "o.svg"],
            ["plan", "--paper=none", "o.svg", font],
            ["plan", "o.svg", font, "/i", "--ink=#abc"],
            ["plan", "o.svg", "/i", "--scheme=light", "--title=x"],
        ]
        for parameters in drawn:
            with self.subTest(parameters=parameters):
                self.assertEqual(run(TXT2PCX, *parameters, cwd=work)[0], 0)
                os.remove(os.path.join(work, "o.svg"))
        refused = [
            (["plan", "o.svg", "--colour=red"], b"Unknown option --colour."),
            (["--VERSION"], b"Unknown option --VERSION."),
            (["--HELP"], b"Unknown option --HELP."),
            (["--paper", "plan", "o.svg"], b"The option --paper needs a value: --paper=..."),
            (["plan", "o.svg", "--paper=#12"],
             b"Not a colour: --paper=#12. A colour is #rgb, #rrggbb, black or white; or none."),
            (["plan", "o.svg", "--ink=red"],
             b"Not a colour: --ink=red. A colour is #rgb, #rrggbb, black or white; or currentColor."),
            (["plan", "o.svg", "--ink=none"],
             b"Not a colour: --ink=none. A colour is #rgb, #rrggbb, black or white; or currentColor."),
            (["plan", "o.svg", "--scheme=dark"], b"Not a scheme: --scheme=dark. It is auto or light."),
            (["plan", "o.svg", "--title=a\x01b"], b"The title is not UTF-8 text, or holds a control character."),
            (["plan", "o.pcx", "--ink=#000"],
             b"A PCX picture has no colours: --paper, --ink and --scheme need a PNG or SVG picture."),
            (["plan", "o", "--paper=none"],
             b"A PCX picture has no colours: --paper, --ink and --scheme need a PNG or SVG picture."),
            (["plan", "o.pcx", "--title=t"], b"A PCX picture has no title: --title needs a PNG or SVG picture."),
            (["plan", "o.png", "--scheme=auto"], b"--scheme=auto needs an SVG picture."),
            (["plan", "o.png", "--ink=currentColor"], b"--ink=currentColor needs an SVG picture."),
            (["plan", "o.svg", "--scheme=auto", "--paper=#fff"],
             b"--scheme=auto chooses the colours itself: leave out --paper and --ink."),
        ]
        for parameters, line in refused:
            with self.subTest(parameters=parameters):
                self.assertEqual(run(TXT2PCX, *parameters, cwd=work), (OPTION_REFUSED, b"", b"txt2pcx: " + line + b"\n"))
                self.assertEqual(sorted(os.listdir(work)), ["plan.txt"])


if __name__ == "__main__":
    unittest.main()
