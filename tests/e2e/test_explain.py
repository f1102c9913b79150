"""txt2pcx-explain (tools/explain_text.py): its list byte for byte for a small text, its
refusals, and its word against the pictures: every character it calls a stand-in draws
exactly the picture of that code page 437 character, every '?' that of '?', and every
own glyph of a code point something else than its stand-in."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import DEFINITION_FILES, SOURCE_DIR, TXT2PCX, read, run, scratch, write  # noqa: E402
from test_code_points import FONT  # noqa: E402

EXPLAIN = os.path.join(SOURCE_DIR, "tools", "explain_text.py")

# The characters of diagrams: lines of every weight, blocks, braille, shapes, letters,
# marks, wide characters and signs code page 437 lacks.
ASSORTED = ("╭╮╰╯━┃┏┓┗┛┣┫┳┻╋┄┆┈┊╌╎╴╵╶╷╱╲╳▁▂▃▅▆▇▖▗▘▝▚▞⠁⣿⢠●▶▽×‾‖₂²"
            "─│┌┐└┘├┤┬┴┼═║╔╗╚╝╬░▒▓█ÀŐŷǘẛ€¤αβΩЖ→←↑↓↔⇒…·•中😀ｘ（）e\u0301\u200b\ufeff\ttab")

# The characters that FONT gives glyphs by code point, and their stand-ins without them.
OWN_STAND_INS = {"╭": b"\xda", "中": b"??", "€": b"?"}


def explain(*parameters):
    done = subprocess.run(["/usr/bin/python3", "-B", EXPLAIN, *parameters], capture_output=True,
                          stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class Explain(unittest.TestCase):
    def setUp(self):
        self.folder = scratch(self)
        self.count = 0

    def picture(self, text, definition, unknown=False):
        """(report, picture); unknown: the program warns of a character drawn as ?."""
        self.count += 1
        source = write(os.path.join(self.folder, "p%d.txt" % self.count), text)
        target = os.path.join(self.folder, "p%d.pcx" % self.count)
        status, out, err = run(TXT2PCX, source, target, definition)
        self.assertEqual(status, 0, out)
        if unknown:
            self.assertIn(b": warning: 1 character has no drawing and is drawn as ?", err)
        else:
            self.assertEqual(err, b"", out)
        return out, read(target)

    def test_the_list(self):
        font = write(os.path.join(self.folder, "own.def"), FONT)
        text = write(os.path.join(self.folder, "t.txt"), "╭─╮ 中\ne\u0301é€¤\u200b\n".encode())
        self.assertEqual(explain(text, font), (0, "\n".join([
            "UTF-8, 11 distinct characters: 5 own glyph, 1 stand-in, 1 ?, 2 blank, 2 no column",
            "U+256D   ╭  own glyph                BOX DRAWINGS LIGHT ARC DOWN AND RIGHT",
            "U+2500   ─  own glyph                BOX DRAWINGS LIGHT HORIZONTAL",
            "U+256E   ╮  stand-in ┐ (code 191)    BOX DRAWINGS LIGHT ARC DOWN AND LEFT",
            "U+0020      blank (no glyph)         SPACE",
            "U+4E2D   中  own glyph                CJK UNIFIED IDEOGRAPH-4E2D",
            "U+0065   e  blank (no glyph)         LATIN SMALL LETTER E",
            "U+0301      no column: composes with the character before COMBINING ACUTE ACCENT",
            "U+00E9   é  own glyph                LATIN SMALL LETTER E WITH ACUTE",
            "U+20AC   €  own glyph                EURO SIGN",
            "U+00A4   ¤  ?                        CURRENCY SIGN",
            "U+200B      no column                ZERO WIDTH SPACE",
        ]) + "\n", ""))
        # A code page 437 text: bytes, each its own code.
        cp437 = write(os.path.join(self.folder, "c.txt"), b"\xda\xc4A\r\n")
        self.assertEqual(explain(cp437, font)[1].split("\n"), [
            "code page 437, 3 distinct characters: 2 own glyph, 0 stand-in, 0 ?, 1 blank, 0 no column",
            "byte 218 ┌  own glyph                BOX DRAWINGS LIGHT DOWN AND RIGHT",
            "byte 196 ─  own glyph                BOX DRAWINGS LIGHT HORIZONTAL",
            "byte 65  A  blank (no glyph)         LATIN CAPITAL LETTER A",
            ""])

    def test_refusals(self):
        text = write(os.path.join(self.folder, "t.txt"), b"a\r\n")
        bad = write(os.path.join(self.folder, "bad.def"), b"#65 0 0 0 x")
        self.assertEqual(explain(text, bad), (1, "", "txt2pcx-explain: %s: a malformed number: 'x'\n" % bad))
        self.assertEqual(explain(text, os.path.join(self.folder, "missing.def"))[0], 1)
        self.assertEqual(explain(text), (2, "", "usage: txt2pcx-explain TEXT DEFFILE\n"))

    def test_its_word_against_the_pictures(self):
        text = ASSORTED.encode()
        own = write(os.path.join(self.folder, "own.def"), FONT)
        for definition in [DEFINITION_FILES[0], own]:
            status, listing, _ = explain(write(os.path.join(self.folder, "a.txt"), text), definition)
            self.assertEqual(status, 0)
            checked = 0
            for line in listing.split("\n")[1:-1]:
                point, what = int(line[2:8], 16), line[12:]
                character = chr(point)
                if character in "\t\u200b\ufeff\u0301" or what.startswith("blank"):
                    continue
                with self.subTest(definition=os.path.basename(definition), character=character, what=what):
                    # Alone after a character that is UTF-8 and draws nothing in both files.
                    drawn = self.picture(("\u200b" + character + "\n").encode(), definition,
                                         unknown=what.startswith("?"))
                    if what.startswith("stand-in "):
                        code = int(what.split("(code ")[1].split(")")[0])
                        blank = b" " if "and a blank" in what else b""
                        self.assertEqual(drawn, self.picture(bytes([code]) + blank + b"\r\n", definition))
                    elif what.startswith("?"):
                        self.assertEqual(drawn, self.picture(b"??\r\n" if "two" in what else b"?\r\n", definition))
                    elif definition == own and character in OWN_STAND_INS:
                        # A glyph of its own: not the picture of its stand-in.
                        self.assertNotEqual(drawn[1], self.picture(OWN_STAND_INS[character] + b"\r\n", own)[1])
                    checked += 1
            self.assertGreater(checked, 40 if definition != own else 10)


if __name__ == "__main__":
    unittest.main()
