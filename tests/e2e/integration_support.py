"""Shared pieces of the tests of the document integrations (integrations/): the test
diagrams, the program's own pictures of them, pictures read with Pillow, and the HTML
that the tools write, read back."""
import base64
import html.parser
import io
import os
import re
import shutil
import subprocess

from PIL import Image

from support import SOURCE_DIR, TXT2PCX, read, write

Image.MAX_IMAGE_PIXELS = None
INTEGRATIONS = os.path.join(SOURCE_DIR, "integrations")
PROGRAM_DIR = os.path.dirname(os.path.realpath(TXT2PCX))


def program_copy(folder):
    """A copy of the program in a new folder, with the shipped definition files beside it
    (linked); returns its path."""
    os.makedirs(folder)
    program = os.path.join(folder, "txt2pcx")
    shutil.copy(os.path.join(PROGRAM_DIR, "txt2pcx"), program)
    for name in os.listdir(PROGRAM_DIR):
        if name.endswith(".def"):
            os.symlink(os.path.join(PROGRAM_DIR, name), os.path.join(folder, name))
    return program


class Diagram:
    """A diagram of a test document and the options it is drawn with."""

    def __init__(self, text, definition=None, invert=False, alt=None, format=None, words=None, paper=None,
                 ink=None, scheme=None):
        self.text, self.definition, self.invert, self.alt = text, definition, invert, alt
        self.format = format
        self.words = words  # the text alternative without alt=
        self.look = {"paper": paper, "ink": ink, "scheme": scheme}

    @property
    def html_format(self):
        """The picture's format in an HTML page: SVG unless the block asks for PNG."""
        return self.format or "svg"

    @property
    def first_line(self):
        return self.text.split("\n", 1)[0]

    def options(self):
        """The options as pandoc attributes and fence options write them."""
        options = []
        if self.definition is not None:
            options.append('def="%s"' % self.definition)
        if self.invert:
            options.append('invert="true"')
        if self.alt is not None:
            options.append('alt="%s"' % self.alt)
        if self.format is not None:
            options.append('format="%s"' % self.format)
        options += ['%s="%s"' % (name, value) for name, value in self.look.items() if value is not None]
        return options


# The default definition file (as PNG, which HTML takes as SVG by default), square with
# invert, and a UTF-8 box (LF line ends, as every document tool hands its blocks on).
DIAGRAMS = [
    Diagram("+-------+     +------+\n| start |---->| stop |\n+-------+     +--+---+\n"
            "                 v\n              ┌──┴──┐\n              │ día │\n              └─────┘",
            format="png", words="start stop día"),
    Diagram(" /\\\n/  \\\n\\  /\n \\/  -+-", definition="square", invert=True,
            alt="A diamond, white on black"),
    Diagram("┌──────┬───┐\n│ Grüß │ Θ │\n└──────┴───┘", alt="A UTF-8 box"),
]
# A line far wider than the program draws: it ends with "Range check error", and the
# warning carries the program's hint (how many columns fit depends on the cells). The
# tools run with their size limit raised past it (see environment), so that the
# program's own refusal is what is tested.
TOO_WIDE = Diagram("too wide:\n" + "-" * 9000)
TOO_WIDE_LINE = "Internal error: Range check error. (line 2 is 9000 columns wide; at most "
WIDE_ENOUGH = {"TXT2PCX_MAX_COLUMNS": "10000"}
# The one warning of a definition file that a document may not name.
DEFINITION_REFUSED = ("def= names no definition file this document may use (a shipped file's "
                      "name, or a regular file of at most 4 MB inside the document's folder)")
# An SVG picture: drawn where the program writes SVG, a refused block where it does not.
SVG = Diagram("+--+\n|ok|\n+--+", invert=True, format="svg")
NO_SVG_LINE = "this txt2pcx does not write SVG"


def program_writes_svg(folder):
    text = write(os.path.join(folder, "probe.txt"), b"x\n")
    picture = os.path.join(folder, "probe.svg")
    subprocess.run([TXT2PCX, text, picture], stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    return os.path.isfile(picture) and read(picture)[:1] == b"<"


def program_picture(folder, diagram):
    """The program's own picture of the diagram, drawn from the same UTF-8 text with a
    line end after its last line and the same options, named as a user would."""
    text = write(os.path.join(folder, "reference.txt"), (diagram.text + "\n").encode("utf-8"))
    picture = os.path.join(folder, "reference.pcx")
    parameters = [TXT2PCX, text, picture]
    if diagram.definition is not None:
        parameters.append(diagram.definition)
    if diagram.invert:
        parameters.append("/i")
    done = subprocess.run(parameters, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise AssertionError("txt2pcx failed: %r" % done.stdout)
    return read(picture)


def pixels(data):
    """The picture's size and its dots as Pillow reads them (by content: PNG or PCX), or
    as rsvg-convert draws an SVG picture at scale 1."""
    if data.lstrip()[:1] == b"<":
        data = subprocess.run(["rsvg-convert", "--format", "png"], input=data,
                              stdout=subprocess.PIPE, check=True).stdout
    with Image.open(io.BytesIO(data)) as image:
        return image.size, image.convert("L").tobytes()


def data_uri_bytes(uri):
    header, _, payload = uri.partition(",")
    if not header.startswith("data:image/") or not header.endswith(";base64"):
        raise AssertionError("not a base64 picture: %s" % header)
    return base64.b64decode(payload)


class PageReader(html.parser.HTMLParser):
    """The <img> elements (their attributes) and the texts of the <pre> blocks of a page."""

    def __init__(self, page):
        super().__init__(convert_charrefs=True)
        self.images, self.code_blocks, self._pre = [], [], None
        self.feed(page)

    def handle_starttag(self, tag, attributes):
        if tag == "img":
            self.images.append(dict(attributes))
        elif tag == "pre":
            self._pre = []

    def handle_endtag(self, tag):
        if tag == "pre" and self._pre is not None:
            self.code_blocks.append("".join(self._pre))
            self._pre = None

    def handle_data(self, data):
        if self._pre is not None:
            self._pre.append(data)


def file_times(folder):
    """Every file below folder with its modification time."""
    times = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            times[os.path.relpath(path, folder)] = os.stat(path).st_mtime_ns
    return times


def environment(**changes):
    """The environment the tools run in: the program named by TXT2PCX, the size limit
    past TOO_WIDE, and changes (None removes a variable)."""
    env = dict(os.environ, TXT2PCX=TXT2PCX, LC_ALL="C.UTF-8", **WIDE_ENOUGH)
    for key, value in changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def program_on_path(folder):
    """A folder with a link named txt2pcx to the program, for PATH: its definition files
    lie beside the real file, not beside the link."""
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(bin_dir)
    os.symlink(TXT2PCX, os.path.join(bin_dir, "txt2pcx"))
    return bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")


class PictureChecks:
    """Assertions the tests of the three tools share (mixed into unittest.TestCase)."""

    def assertPicturesOf(self, diagrams, pictures, scratch_folder):
        """pictures (bytes, in document order) are the program's own of diagrams."""
        self.assertEqual(len(pictures), len(diagrams))
        for diagram, picture in zip(diagrams, pictures):
            with self.subTest(diagram=diagram.first_line):
                size, dots = pixels(picture)
                expected_size, expected_dots = pixels(program_picture(scratch_folder, diagram))
                self.assertEqual(size, expected_size)
                differing = sum(a != b for a, b in zip(dots, expected_dots))
                self.assertEqual(differing, 0, "%d of %d dots differ" % (differing, len(dots)))

    def assertRefused(self, warnings, document, refusals):
        """Each (first line, reason) has its warning, naming the document."""
        for first_line, reason in refusals:
            self.assertRegex(warnings, r'%s(:\d+: WARNING)?: txt2pcx diagram "%s.*" not drawn: .*%s'
                             % (re.escape(document), re.escape(first_line), re.escape(reason)))

    def assertWarned(self, output, document, diagram, error_line):
        lines = [line for line in output.splitlines() if diagram.first_line in line]
        self.assertTrue(lines, "no warning names %r:\n%s" % (diagram.first_line, output))
        self.assertIn(document, lines[0])
        self.assertIn(error_line, lines[0])
