"""txt2pcx end to end, the input text: code page 437 or UTF-8, CR or LF line ends, told
apart from the file itself. Every code page 437 text draws the same picture in its four
forms, and UTF-8 characters outside code page 437 draw as the codes they stand for.
Pictures are compared byte for byte and decoded with Pillow."""
import os
import sys
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import DEFINITION_FILES, TXT2PCX, read, run, scratch, write  # noqa: E402
from text_forms import EXAMPLES, SMALL_TEXTS, crlf, equivalence_table  # noqa: E402

DEFAULT = DEFINITION_FILES[0]


def box(*lines):
    """A code page 437 box of single lines around lines of equal length."""
    width = len(lines[0])
    return crlf(b"\xda" + b"\xc4" * width + b"\xbf", *(b"\xb3" + line + b"\xb3" for line in lines),
                b"\xc0" + b"\xc4" * width + b"\xd9")


# (what, a text in the new forms, the code page 437 CR LF text it draws as).
DIRECTED = [
    ("a byte-order mark takes no column", "\ufeff┌─┐\n│a│\n└─┘\n".encode(), box(b"a")),
    ("rounded corners are square", "╭─╮\n│a│\n╰─╯\n".encode(), box(b"a")),
    ("heavy lines are single",
     "┏━┳━┓\n┃a┃b┃\n┣━╋━┫\n┗━┻━┛\n".encode(),
     crlf(b"\xda\xc4\xc2\xc4\xbf", b"\xb3a\xb3b\xb3", b"\xc3\xc4\xc5\xc4\xb4", b"\xc0\xc4\xc1\xc4\xd9")),
    ("dashed lines are straight, half lines whole", "┄┅┈┉╌╍╴╶\n┆┇┊┋╎╏╵╷\n".encode(),
     crlf(b"\xc4" * 8, b"\xb3" * 8)),
    ("→ is ►", "a→b ▶ ◁ △ ▾\n".encode(), crlf(b"a\x10b \x10 \x11 \x1e \x1f")),
    ("letters outside code page 437 are their base letters", "Ő ŷ À ǘ ấ ẛ\n".encode(),
     crlf(b"O y A \x81 \x83 s")),
    ("€ is ?", "5 €\n".encode(), crlf(b"5 ?")),
    ("a CJK character and an emoji are two columns each: the box stays closed",
     "┌────┐\n│中😀│\n└────┘\n".encode(), box(b"????")),
    ("a zero-width space takes no column", "a\u200bb\n".encode(), crlf(b"ab")),
    ("a tab in an LF text goes to the next stop", b"a\tb\n\tc\n", crlf(b"a       b", b"        c")),
    ("so does one in a UTF-8 text, on a line after a CR LF", "é\r\nab\tc\r\n".encode(),
     crlf(b"\x82", b"ab      c")),
    ("○ in a UTF-8 text is code 9, as a tab in a code page 437 text with CR LF", "a○b\n".encode(),
     crlf(b"a\tb")),
    ("₂ ǘ ▇ （ ？", "H₂O ǘ ▇（？）\n".encode(), crlf(b"H2O \x81 \xdb( ? ) ")),
    ("a mark that does not compose draws nothing", "e\u0323\u0301x\n".encode(), crlf(b"ex")),
    ("a decomposed é is é", "e\u0301t\u00e9\n".encode(), crlf(b"\x82t\x82")),
    ("a 26 ends a UTF-8 text, whatever follows", "┌─┐\n│a│\n└─┘\n".encode() + b"\x1a\xff\xfe\r\n", box(b"a")),
]


def decoded_size(path):
    with Image.open(path) as image:
        image.load()
        return image.size


class InputText(unittest.TestCase):
    def setUp(self):
        self.folder = scratch(self)
        self.count = 0

    def render(self, text, definition=DEFAULT):
        """(exit status, report, picture bytes) of one run; the picture decodes with Pillow
        to the size the report gives."""
        self.count += 1
        source = write(os.path.join(self.folder, "t%d.txt" % self.count), text)
        target = os.path.join(self.folder, "t%d.pcx" % self.count)
        status, out, _ = run(TXT2PCX, source, target, definition)
        self.assertEqual(status, 0, out)
        width, height = (int(n) for n in out.split(b"\r\n")[2].split()[2:4])
        self.assertEqual(decoded_size(target), (width, height))
        return status, out, read(target)

    def test_every_text_draws_the_same_in_its_four_forms(self):
        for name, text_forms in equivalence_table():
            original = self.render(text_forms[0][1])
            for form, text in text_forms[1:]:
                with self.subTest(text=name, form=form):
                    self.assertEqual(self.render(text), original)

    def test_the_utf8_copies_of_the_examples_draw_as_their_originals(self):
        copies = os.path.join(EXAMPLES, "utf8")
        names = sorted(os.listdir(copies))
        self.assertTrue(names)
        for name in names:
            copy = read(os.path.join(copies, name))
            self.assertNotIn(b"\r", copy, "the copies are LF-ended")
            for definition in DEFINITION_FILES:
                with self.subTest(example=name, definition=os.path.basename(definition)):
                    self.assertEqual(self.render(copy, definition),
                                     self.render(read(os.path.join(EXAMPLES, name)), definition))

    def test_characters_outside_code_page_437(self):
        # The rules of code page 437 alone: the default without its glyphs of code points,
        # which would draw many of these characters as themselves, and without a fallback
        # font.
        lines = read(DEFAULT).split(b"\r\n")
        without = write(os.path.join(self.folder, "without.def"),
                        b"\r\n".join(line for line in lines if not line.startswith(b"#U+")) + b"@\r\n")
        for what, text, drawn_as in DIRECTED:
            with self.subTest(what):
                self.assertEqual(self.render(text, without), self.render(drawn_as, without))

    def test_texts_that_keep_the_old_rules(self):
        cases = [
            # (text, columns, lines)
            (b"ab\r\nc\nd\r\n", 3, 2),                 # first a CR LF: the later lone LF is a character
            (b"a\tb\r\n", 3, 1),                      # code page 437 with CR LF: a tab is one code 9
            (b"a\tb", 3, 1),                          # no line end at all: the same
            (b"\xe2\x94\x80\xe2\x94", 5, 1),          # UTF-8 cut inside a character: code page 437
            (b"\xe2\x94\x80\xe2\x94\x1a\r\n", 5, 1),  # ... or cut by a 26
        ]
        for text, columns, lines in cases:
            with self.subTest(text=text):
                _, out, _ = self.render(text)
                self.assertEqual(out.split(b"\r\n")[0], b"Ascii file size:%10d%10d     chars" % (columns, lines))
        # The same bytes told apart only by their line ends.
        self.assertNotEqual(self.render(b"a\tb\r\n"), self.render(b"a\tb\n"))

    def test_a_definition_file_with_lf_line_ends_loads_like_its_original(self):
        text = read(os.path.join(EXAMPLES, "boxes.txt"))
        for definition in DEFINITION_FILES:
            with self.subTest(definition=os.path.basename(definition)):
                original = read(definition)
                self.assertIn(b"\r\n", original)
                lf_ended = write(os.path.join(self.folder, "lf.def"), original.replace(b"\r\n", b"\n"))
                self.assertEqual(self.render(text, lf_ended), self.render(text, definition))


class StrayBytesAndWarnings(unittest.TestCase):
    """A UTF-8 text with a few stray bytes stays UTF-8 (its characters of two to four bytes
    outnumber the stray bytes at least 10 to 1) and each stray byte draws as ?; characters
    drawn as ? are counted. Both are warnings on standard error; a code page 437 text
    never gets one."""

    def setUp(self):
        self.folder = scratch(self)

    def run_on(self, text, name="t"):
        # The default file without a fallback font: what a text draws as '?' by the rules.
        source = write(os.path.join(self.folder, name + ".txt"), text)
        without = write(os.path.join(self.folder, "without.def"), read(DEFAULT) + b"@\r\n")
        status, out, err = run(TXT2PCX, name, name, without, cwd=self.folder)
        self.assertEqual(status, 0, out)
        return out, err, read(source[:-len(".txt")] + ".pcx")

    def test_a_few_stray_bytes_keep_a_text_utf8(self):
        ten = "┌──┐\n│".encode() + b"\xe9 " + "│\n└──┘\n".encode()  # 10 characters, a Latin-1 é
        out, err, picture = self.run_on(ten)
        self.assertEqual(err, b"txt2pcx: t.txt: warning: 1 byte is not UTF-8 and is drawn as ?; the first (0xE9) "
                              b"is in line 2, column 2\n")
        self.assertEqual((out, picture), self.run_on("┌──┐\n│? │\n└──┘\n".encode(), "q")[::2])
        # Two stray bytes (a character cut short) and one more: 3 to 11 is too few.
        nine = ten.replace("└──┘".encode(), "└─┘".encode()) + b"\xe2\x94x\n"
        out, err, _ = self.run_on(nine)
        self.assertEqual((out.split(b"\r\n")[0], err), (b"Ascii file size:        12         4     chars", b""))
        # Enough characters around them: UTF-8, and each stray byte is a ?.
        many = nine + "┌──────────────────────┐\n".encode()
        out, err, picture = self.run_on(many)
        self.assertEqual(err, b"txt2pcx: t.txt: warning: 3 bytes are not UTF-8 and are drawn as ?; the first (0xE9) "
                              b"is in line 2, column 2\n")
        expected = many.replace(b"\xe9", b"?").replace(b"\xe2\x94x", b"??x")
        self.assertEqual((out, picture), self.run_on(expected, "q")[::2])
        # Stray bytes first, in a file whose rest holds just enough characters: 20 to 2.
        first = b"\xe9\xe9\n" + "┌────┐\n".encode() * 3 + "│ab│\n".encode()
        out, err, picture = self.run_on(first)
        self.assertEqual(err, b"txt2pcx: t.txt: warning: 2 bytes are not UTF-8 and are drawn as ?; the first (0xE9) "
                              b"is in line 1, column 1\n")
        self.assertEqual((out, picture), self.run_on(b"??\n" + first[3:], "q")[::2])

    def test_characters_drawn_as_question_marks_are_counted(self):
        out, err, picture = self.run_on("5 €\n€ 中\n".encode())
        self.assertEqual(err, b"txt2pcx: t.txt: warning: 3 characters have no drawing and are drawn as ?; the first "
                              b"(U+20AC) is in line 1, column 3\n")
        self.assertEqual((out, picture), self.run_on(b"5 ?\n? ??\n", "q")[::2])

    def test_code_page_437_texts_stay_code_page_437_without_a_word(self):
        # Every example (the golden pictures' among them) and the small texts, with CR LF
        # and with LF: read byte by byte, so as wide as their longest line in bytes.
        texts = {name: read(os.path.join(EXAMPLES, name)) for name in os.listdir(EXAMPLES) if name.endswith(".txt")}
        texts.update(SMALL_TEXTS)
        self.assertIn("boxes.txt", texts)
        for name, text in sorted(texts.items()):
            for form, bytes_ in [("CR LF", text), ("LF", text.replace(b"\r\n", b"\n"))]:
                with self.subTest(text=name, form=form):
                    if b"\t" in text or b"\x1a" in text:
                        continue  # tabs count differently with LF; a 26 ends the text
                    out, err, _ = self.run_on(bytes_)
                    widest = max(len(line) for line in text.split(b"\r\n"))
                    self.assertEqual((out.split(b"\r\n")[0][16:26], err), (b"%10d" % widest, b""))


if __name__ == "__main__":
    unittest.main()
