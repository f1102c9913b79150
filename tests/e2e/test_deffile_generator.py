"""txt2pcx-mkdef (tools/make_deffile.py) reproduces the four shipped definition files
byte for byte, reads every form of PSF font alike, refuses what it cannot take with a
message and no file, and never loses the file it replaces."""
import gzip
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import SOURCE_DIR, TXT2PCX, read, run, write  # noqa: E402

TOOLS = os.path.join(SOURCE_DIR, "tools")
GENERATOR = os.path.join(TOOLS, "make_deffile.py")
FONTS = "/usr/share/consolefonts"
# The shipped files and the command lines that make them.
SHIPPED = {
    "txt2pcx.def": ["--corners", "square", os.path.join(FONTS, "Uni2-Terminus16.psf.gz")],
    "square.def": ["--corners", "square", "--scale", "2", os.path.join(FONTS, "Uni2-VGA8.psf.gz")],
    "term.def": [os.path.join(FONTS, "Uni2-Terminus16.psf.gz")],
    "screen.def": ["--scale", "2", os.path.join(FONTS, "Uni2-VGA8.psf.gz")],
}


def generate(*arguments, preexec_fn=None):
    done = subprocess.run(["/usr/bin/python3", GENERATOR, *arguments], capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=120, preexec_fn=preexec_fn)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def limited(resource_name, limit):
    """A preexec_fn that limits the run's address space or file size."""
    return lambda: resource.setrlimit(resource_name, (limit, limit))


def body(definition):
    """A definition file without its comment lines."""
    return [line for line in definition.split(b"\r\n") if not line.startswith(b";")]


def cp437_glyphs(font_path):
    """The font's glyphs in code page 437 order (a blank where it has none), as the
    generator reads them: (width, height, 256 lists of rows of dots)."""
    sys.path.insert(0, TOOLS)
    import make_deffile
    width, height, font = make_deffile.load_psf(font_path)
    return width, height, [font.get(code, [[0] * width] * height) for code in range(256)]


def packed(rows, width):
    row_bytes = (width + 7) // 8
    out = b""
    for row in rows:
        bits = 0
        for dot in row:
            bits = bits << 1 | dot
        out += (bits << (row_bytes * 8 - width)).to_bytes(row_bytes, "big")
    return out


def psf2(width, height, glyphs):
    data = b"".join(packed(rows, width) for rows in glyphs)
    size = (width + 7) // 8 * height
    return struct.pack("<8I", 0x864AB572, 0, 32, 0, len(glyphs), size, height, width) + data


def psf1(height, glyphs):
    return b"\x36\x04\x00" + bytes([height]) + b"".join(packed(rows, 8) for rows in glyphs)


class Generator(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="txt2pcx-mkdef-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_it_reproduces_the_shipped_files(self):
        for name, arguments in SHIPPED.items():
            with self.subTest(name=name):
                status, _, err = generate(*arguments, self.path(name))
                self.assertEqual(status, 0, err)
                self.assertEqual(read(self.path(name)),
                                 read(os.path.join(SOURCE_DIR, "txt2pcx", name)),
                                 "run: tools/make_deffile.py %s txt2pcx/%s"
                                 % (" ".join(arguments), name))

    def test_every_form_of_a_font_gives_the_same_file(self):
        # Uni2-VGA8 is PSF1, gzipped, with a Unicode table; the same glyphs in code
        # page 437 order as PSF2 and as PSF1 without a table, plain and gzipped.
        width, height, glyphs = cp437_glyphs(os.path.join(FONTS, "Uni2-VGA8.psf.gz"))
        forms = {"Uni2-VGA8.psf": psf2(width, height, glyphs),
                 "Uni2-VGA8.psfu.gz": gzip.compress(psf1(height, glyphs))}
        # Without a table the font gives no letters beyond code page 437: the two forms
        # give one file, which draws every code of code page 437 as the shipped file does.
        shipped = os.path.join(SOURCE_DIR, "txt2pcx", "screen.def")
        codes = bytes(c for c in range(256) if c not in (13, 26))
        text = write(self.path("codes.txt"), b"\r\n".join(codes[i:i + 16] for i in range(0, len(codes), 16))
                     + b"\r\n" + read(os.path.join(SOURCE_DIR, "examples", "boxes.txt")))
        self.assertEqual(run(TXT2PCX, text, self.path("expected.pcx"), shipped)[0], 0)
        outputs = []
        for name, data in forms.items():
            with self.subTest(form=name):
                write(self.path(name), data)
                status, _, err = generate("--scale", "2", self.path(name), self.path("out.def"))
                self.assertEqual(status, 0, err)
                outputs.append(body(read(self.path("out.def"))))
                self.assertEqual(run(TXT2PCX, text, self.path("out.pcx"), self.path("out.def"))[0], 0)
                self.assertEqual(read(self.path("out.pcx")), read(self.path("expected.pcx")))
        self.assertEqual(outputs[0], outputs[1])

    def test_a_font_it_cannot_take_is_refused_with_no_file(self):
        _, _, glyphs = cp437_glyphs(os.path.join(FONTS, "Uni2-VGA8.psf.gz"))
        cases = [
            ("16 by 32 cells", os.path.join(FONTS, "Uni2-VGA32x16.psf.gz"),
             "cells of 16 by 32 dots; txt2pcx-mkdef makes cells of 6 to 31 dots each way"),
            ("5 dots wide", write(self.path("narrow.psf"), psf2(5, 8, [[[1] * 5] * 8] * 256)),
             "cells of 5 by 8 dots"),
            ("scaled beyond 31", os.path.join(FONTS, "Uni2-Terminus16.psf.gz"),
             "cells of 16 by 32 dots (8 by 16, scaled 2 times)"),
            ("not a font", write(self.path("plain.txt"), b"hello\r\n"),
             "is not a PSF1 or PSF2 console font"),
            ("cut short", write(self.path("short.psf"), psf1(8, glyphs)[:1000]),
             "the font file is cut short"),
            ("too few glyphs and no table", write(self.path("few.psf"), psf2(8, 8, glyphs[:128])),
             "has 128 glyphs and no Unicode table"),
            ("missing", self.path("none.psf"), "cannot read"),
            ("broken gzip", write(self.path("bad.psf.gz"), b"\x1f\x8b\x08\x00garbage"),
             "broken gzip data"),
        ]
        for name, font, message in cases:
            with self.subTest(case=name):
                scale = ["--scale", "2"] if name == "scaled beyond 31" else []
                status, out, err = generate(*scale, font, self.path("out.def"))
                self.assertEqual(status, 2)
                self.assertIn(message, err)
                self.assertTrue(err.startswith("txt2pcx-mkdef: "), err)
                self.assertEqual(out, "")
                self.assertFalse(os.path.exists(self.path("out.def")))

    def test_a_font_too_large_for_its_header_or_its_memory_is_refused_before_its_glyphs(self):
        # Each run may take 160 MB of address space: the fonts below would each take
        # gigabytes if their glyphs were read.
        _, _, glyphs = cp437_glyphs(os.path.join(FONTS, "Uni2-VGA8.psf.gz"))
        header = struct.pack("<8I", 0x864AB572, 0, 32, 0, 256, 16, 16, 8)
        bomb = zlib.compressobj(9, zlib.DEFLATED, 31)
        with open(self.path("bomb.psf.gz"), "wb") as f:
            f.write(bomb.compress(header))
            for _ in range(256):
                f.write(bomb.compress(bytes(1 << 20)))
            f.write(bomb.flush())
        os.mkfifo(self.path("fifo.psf"))
        with open(self.path("large.psf"), "wb") as f:
            f.write(psf2(8, 16, [[[1] * 8] * 16] * 256))
            f.truncate(17 * 1024 * 1024)
        cases = [
            ("cells of 31 by 200,000 dots",
             write(self.path("tall.psf"), struct.pack("<8I", 0x864AB572, 0, 32, 0, 256, 4 * 200000, 200000, 31)
                   + bytes(199 * 1024)),
             "cells of 31 by 200000 dots; txt2pcx-mkdef makes cells of 6 to 31 dots each way"),
            ("256 MB after decompression", self.path("bomb.psf.gz"),
             "is larger than 16 MB (after decompression): not a console font"),
            ("17 MB", self.path("large.psf"), "is larger than 16 MB (after decompression)"),
            ("a device", "/dev/zero", "/dev/zero is not a regular file"),
            ("a FIFO", self.path("fifo.psf"), "fifo.psf is not a regular file"),
        ]
        for name, font, message in cases:
            with self.subTest(case=name):
                status, out, err = generate(font, self.path("out.def"),
                                            preexec_fn=limited(resource.RLIMIT_AS, 160 << 20))
                self.assertEqual((status, out), (2, ""), err)
                self.assertEqual(err, "txt2pcx-mkdef: %s\n" % err[len("txt2pcx-mkdef: "):].split("\n")[0])
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(self.path("out.def")))

    def test_the_file_it_replaces_is_kept_until_the_new_one_is_whole(self):
        font = os.path.join(FONTS, "Uni2-VGA8.psf.gz")
        old = b"; the old file\r\n"
        copy = shutil.copy(font, self.path("font.psf.gz"))
        os.symlink("font.psf.gz", self.path("link.psf.gz"))
        cases = [
            # name, arguments, status, message
            ("onto the font", [copy, copy], 2, "font.psf.gz is the font itself"),
            ("onto the font by another path", [copy, os.path.join(self.folder, ".", "font.psf.gz")], 2,
             "is the font itself"),
            ("onto the font through a link", [copy, self.path("link.psf.gz")], 2, "is the font itself"),
            ("a full disk", [font, self.path("old.def")], 1, "cannot write %s: File too large"
             % self.path("old.def")),
        ]
        for name, arguments, expected_status, message in cases:
            with self.subTest(case=name):
                write(self.path("old.def"), old)
                fsize = limited(resource.RLIMIT_FSIZE, 16 * 1024) if name == "a full disk" else None
                status, _, err = generate(*arguments, preexec_fn=fsize)
                self.assertEqual(status, expected_status, err)
                self.assertIn(message, err)
                self.assertEqual(read(copy), read(font), "the font is as it was")
                self.assertEqual(read(self.path("old.def")), old, "the old file is as it was")
                self.assertEqual(sorted(os.listdir(self.folder)), ["font.psf.gz", "link.psf.gz", "old.def"])

        # A whole file replaces the old one; through a link, the file it names; a name that
        # is no regular file is written to directly. The new file has the old one's mode.
        expected = read(os.path.join(SOURCE_DIR, "txt2pcx", "term.def"))
        term = os.path.join(FONTS, "Uni2-Terminus16.psf.gz")
        os.chmod(self.path("old.def"), 0o640)
        os.symlink("old.def", self.path("term.def"))
        self.assertEqual(generate(term, self.path("term.def"))[0], 0)
        self.assertEqual(read(self.path("old.def")), expected)
        self.assertTrue(os.path.islink(self.path("term.def")))
        self.assertEqual(os.stat(self.path("old.def")).st_mode & 0o777, 0o640)
        done = subprocess.run(["/usr/bin/python3", GENERATOR, term, "/dev/stdout"], capture_output=True)
        self.assertEqual((done.returncode, done.stdout), (0, expected.replace(b"term.def", b"stdout")))
        self.assertEqual(sorted(os.listdir(self.folder)), ["font.psf.gz", "link.psf.gz", "old.def", "term.def"])

    def test_the_command_line(self):
        font = os.path.join(FONTS, "Uni2-VGA8.psf.gz")
        cases = [
            ([], "usage: txt2pcx-mkdef [--corners diagonal|square] [--scale N] FONT OUT.def"),
            ([font], "usage:"),
            (["--corners", "round", font, self.path("out.def")],
             "--corners takes diagonal or square, not round"),
            (["--scale", "0", font, self.path("out.def")], "--scale takes a whole number"),
            (["--frame", font, self.path("out.def")], "unknown option --frame"),
            # A digit Python knows but int() does not take; an option without its value.
            (["--scale", "\u00b2", font, self.path("out.def")], "--scale takes a whole number from 1 to 4, not \u00b2"),
            ([font, self.path("out.def"), "--scale"], "--scale needs a value"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                status, _, err = generate(*arguments)
                self.assertEqual(status, 2)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(self.path("out.def")))
        status, out, _ = generate("--help")
        self.assertEqual(status, 0)
        for item in ["usage: txt2pcx-mkdef", "--corners", "--scale", "txt2pcx-mkdef --scale 2 ", "man txt2pcx-mkdef"]:
            self.assertIn(item, out)
        self.assertEqual(generate("--version"), (0, "txt2pcx-mkdef %s\n" % os.environ["TXT2PCX_VERSION"], ""))

    def test_a_name_without_a_dot_gets_def_as_txt2pcx_looks_for_it(self):
        font = os.path.join(FONTS, "Uni2-Terminus16.psf.gz")
        for name, written in [("mine", "mine.def"), ("mine.txt", "mine.txt"), ("mine.", "mine.")]:
            with self.subTest(name=name):
                status, _, err = generate(font, self.path(name))
                self.assertEqual(status, 0, err)
                self.assertEqual(os.listdir(self.folder), [written])
                self.assertEqual(read(self.path(written)), read(os.path.join(SOURCE_DIR, "txt2pcx", "term.def"))
                                 .replace(b"term.def", written.encode()))
                os.remove(self.path(written))

    def test_a_font_lacking_characters_says_which_are_left_blank(self):
        # A table-less font with only the printable ASCII characters drawn.
        width, height, glyphs = cp437_glyphs(os.path.join(FONTS, "Uni2-VGA8.psf.gz"))
        ascii_only = [g if 33 <= code < 127 else [[0] * width] * height
                      for code, g in enumerate(glyphs)]
        font = write(self.path("ascii.psf"), psf2(width, height, ascii_only))
        status, _, err = generate(font, self.path("out.def"))
        self.assertEqual(status, 0, err)
        self.assertIn("txt2pcx-mkdef: ascii.psf lacks ", err)
        # • and ‼ have no bitmap of the program's, and ◘ is • inverted; ☺ and ♥ have one.
        self.assertIn("left blank: 0x07 0x08 0x13 ", err)
        self.assertNotIn(" 0x01 ", err)
        self.assertNotIn(" 0x03 ", err)


if __name__ == "__main__":
    unittest.main()
