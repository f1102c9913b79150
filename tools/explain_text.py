#!/usr/bin/python3
"""Lists how txt2pcx draws a text with a definition file: each distinct character, once,
in the order it first comes, and what draws it.

Usage:
  explain_text.py TEXT DEFFILE

Installed as txt2pcx-explain; see txt2pcx-explain(1). Run it with Debian's
/usr/bin/python3, whose unicodedata module made txt2pcx's table of stand-ins
(tools/make_unicode_table.py, which this program asks). A line per character:

  U+256D ╭  own glyph               BOX DRAWINGS LIGHT ARC DOWN AND RIGHT
  U+256E ╮  stand-in ┐ (code 191)   BOX DRAWINGS LIGHT ARC DOWN AND LEFT
  U+20AC €  ?                       EURO SIGN

own glyph: the file's glyph of the character itself (a #U+ record, or the code of code
page 437 that is the character); stand-in: the glyph of another character of code page
437; ?: the glyph of '?'. "no column" marks characters that take none (format characters,
marks; a mark may compose with the character before it). Where the file has no glyph for
the code that draws, the character is "blank (no glyph)", or "(no glyph: blank)"
follows the stand-in. fallback font: a letter the file does not draw, drawn from the
.hex font its @ record names, else GNU Unifont where it is installed (a PSF2 font is not
looked into). A count of each kind heads the list.
"""
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import make_unicode_table as table  # noqa: E402

PROGRAM = "txt2pcx-explain"
END_MARK = 26


class Refused(Exception):
    pass


def definition_glyphs(data):
    """(codes 0..255 that have a glyph record, code points above U+007F that have one,
    each mapped to whether the glyph has a cell code other than 0; the name the @ record
    gives the fallback font, None without one and "" for no font). The records are read
    as txt2pcx reads them; a file txt2pcx refuses may be refused here too."""
    codes, points = {}, {}
    position = 0
    lf_lines = None
    fallback = None
    for byte in data:
        if byte in (10, 13):
            lf_lines = byte == 10
            break

    def at_end():
        return position >= len(data)

    def number(code_point_form=False):
        nonlocal position
        while not at_end() and data[position] <= 32 and data[position] != END_MARK:
            position += 1
        start = position
        while not at_end() and data[position] > 32:
            position += 1
        token = data[start:position].decode("latin-1")
        if not token:
            return 0, False
        try:
            if code_point_form and token[:2] in ("U+", "u+") and token[2:].isalnum():
                return int(token[2:], 16), True
            if token.lstrip("+-").startswith("$"):
                sign = -1 if token.startswith("-") else 1
                return sign * int(token.lstrip("+-")[1:], 16), False
            if token.lstrip("+-").isdigit():
                return int(token), False
        except ValueError:
            pass
        raise Refused("a malformed number: %r" % token)

    while not at_end():
        byte = data[position]
        position += 1
        if byte == END_MARK:
            break
        if byte == ord(";"):
            while not at_end() and data[position] != 13 and not (lf_lines and data[position] == 10) \
                    and data[position] != END_MARK:
                position += 1
            if not at_end() and data[position] == 13:
                position += 1
                if not at_end() and data[position] == 10:
                    position += 1
            elif not at_end() and data[position] == 10:
                position += 1
        elif byte == ord("%"):
            number()
            number()
        elif byte in (ord("#"), ord('"')):
            point_form = False
            if byte == ord("#"):
                code, point_form = number(code_point_form=True)
            else:
                code = data[position] if not at_end() else END_MARK
                position += 2
            x_min, x_max, y_min, y_max = (number()[0] for _ in range(4))
            count = (y_max - y_min + 1) * (x_max - x_min + 1)
            if count < 0:
                raise Refused("a glyph with a negative number of cells")
            drawn = False
            for _ in range(count):
                cell = number()[0]
                drawn = drawn or cell != 0
            drawn = drawn and y_min <= y_max and x_min <= x_max
            if point_form and code > 0x7F:
                points[code] = drawn
            else:
                codes[code] = drawn
        elif byte == ord("'"):
            while not at_end():
                position += 1
                if data[position - 1] == ord("'") or data[position - 1] < 32:
                    break
        elif byte == ord(">"):
            while not at_end():
                if number()[0] == 0:
                    break
        elif byte == ord("@"):
            start = position
            while not at_end() and data[position] not in (13, END_MARK) and not (lf_lines and data[position] == 10):
                position += 1
            fallback = data[start:position].decode("utf-8", "replace").strip(" \t")
    return codes, points, fallback


UNIFONT = "/usr/share/unifont/unifont.hex"


def fallback_letters(definition_path, fallback):
    """The code points the fallback font draws: those of the .hex file that the
    definition file's @ record names (fallback, from its folder), else of Unifont where
    it is installed; none for a missing font or another kind of font."""
    name = UNIFONT if fallback is None else fallback
    if not name:
        return set()
    path = os.path.join(os.path.dirname(os.path.abspath(definition_path)), name)
    try:
        with open(path, "rb") as f:
            return {int(line.split(b":", 1)[0], 16) for line in f if b":" in line}
    except (OSError, ValueError):
        return set()


def reading_of(text):
    """The characters of the text as txt2pcx reads them (up to a byte 26), and whether
    it is UTF-8: well-formed and with a byte of 128 or more."""
    if END_MARK in text:
        text = text[:text.index(END_MARK)]
    if any(b >= 0x80 for b in text):
        try:
            return text.decode("utf-8"), True
        except UnicodeDecodeError:
            pass
    return text.decode("latin-1"), False


def character_of(code):
    """The character of code page 437 that a code is, the PC's pictures of 1..31 and 127
    included; a blank for 0."""
    if code == 0:
        return " "
    return table.LOW_PICTURES[code - 1] if code < 32 else "⌂" if code == 127 else bytes([code]).decode("cp437")


def shown(code):
    return "%s (code %d)" % (character_of(code), code)


def explain(text, definition, definition_path=""):
    characters, utf8 = reading_of(text)
    codes, points, fallback = definition_glyphs(definition)
    letters = fallback_letters(definition_path, fallback) if utf8 else set()
    lines, counts, seen = [], {}, set()

    def note(ch, kind, what):
        if ch in seen:
            return
        seen.add(ch)
        counts[kind] = counts.get(kind, 0) + 1
        if utf8:
            label, picture = "U+%04X" % ord(ch), ch
        else:  # the byte, and the character of code page 437 it is
            label, picture = "byte %d" % ord(ch), character_of(ord(ch))
        name = unicodedata.name(picture, "")
        if not picture.isprintable() or unicodedata.category(picture) in ("Mn", "Me", "Cf"):
            picture = " "
        lines.append(("%-8s %s  %-24s %s" % (label, picture, what, name)).rstrip())

    def with_glyph(what, code):
        return what if codes.get(code, False) else what + " (no glyph: blank)"

    def itself(ch, code):
        """A character drawn by the glyph of its own code."""
        if codes.get(code, False):
            note(ch, "own glyph", "own glyph")
        else:
            note(ch, "blank", "blank (no glyph)")

    before = None
    for ch in characters:
        if ch in "\r\n":
            before = None
            continue
        if not utf8:
            itself(ch, ord(ch))
            continue
        if ord(ch) in points and table.drawing(ch)[0] in (table.ONE_CODE, table.CODE_AND_BLANK, table.TWO_UNKNOWN):
            note(ch, "own glyph", "own glyph" if points[ord(ch)] else "own glyph (draws nothing)")
            before = None
            continue
        kind, code = table.drawing(ch)
        if ch == "\t":
            note(ch, "own glyph", "tab: blanks to the next stop")
            before = None
        elif kind in (table.NO_COLUMN, table.MARK):
            composed = unicodedata.normalize("NFC", before + ch) if before is not None and kind == table.MARK else ""
            if len(composed) == 1 and composed in table.CODE_OF:
                note(ch, "no column", "no column: composes with the character before")
                if ord(composed) in points:
                    note(composed, "own glyph", "own glyph")
                else:
                    itself(composed, table.CODE_OF[composed])
                before = composed
            else:
                note(ch, "no column", "no column")
                before = None
        elif (code is None or kind == table.TWO_UNKNOWN) and ord(ch) in letters:
            note(ch, "fallback font", "fallback font" + (" (two columns)" if kind == table.TWO_UNKNOWN else ""))
            before = None
        elif code is None:
            note(ch, "?", with_glyph("?" if kind == table.ONE_CODE else "?? (two columns)", ord("?")))
            before = None
        elif kind == table.TWO_UNKNOWN:
            note(ch, "?", with_glyph("?? (two columns)", ord("?")))
            before = None
        elif table.CODE_OF.get(ch) == code:
            itself(ch, code)
            before = ch
        else:
            blank = " and a blank" if kind == table.CODE_AND_BLANK else ""
            note(ch, "stand-in", with_glyph("stand-in " + shown(code) + blank, code))
            before = ch if kind == table.ONE_CODE else None
    kinds = ("own glyph", "stand-in", "?", "blank", "no column")
    total = ", ".join("%d %s" % (counts.get(kind, 0), kind) for kind in kinds)
    if counts.get("fallback font", 0):
        total += ", %d fallback font" % counts["fallback font"]
    reading = "UTF-8" if utf8 else "code page 437"
    return ["%s, %d distinct characters: %s" % (reading, len(seen), total)] + lines


def main(arguments):
    if len(arguments) != 2 or arguments[0].startswith("-"):
        sys.stderr.write("usage: %s TEXT DEFFILE\n" % PROGRAM)
        return 2
    try:
        with open(arguments[0], "rb") as f:
            text = f.read()
        with open(arguments[1], "rb") as f:
            definition = f.read()
        out = explain(text, definition, arguments[1])
    except OSError as error:
        sys.stderr.write("%s: %s: %s\n" % (PROGRAM, error.filename, error.strerror))
        return 1
    except Refused as error:
        sys.stderr.write("%s: %s: %s\n" % (PROGRAM, arguments[1], error))
        return 1
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
