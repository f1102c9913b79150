#!/usr/bin/python3
"""Writes the table of how txt2pcx draws the characters of a UTF-8 text:
txt2pcx/io/unicode_drawing_table.cpp.

Usage:
  make_unicode_table.py OUT.cpp      write the table
  make_unicode_table.py --show TEXT  print how each character of TEXT is drawn

Run it with Debian's /usr/bin/python3: the table follows the Unicode version of its
unicodedata module (written into the file), and a test checks that this script
reproduces the committed file.

Every character draws as code page 437 codes, one code a column. The rules, first match
wins:
  1. U+0000..U+007F: that byte.
  2. The characters of codes 128..255 (Python's cp437 codec): that code.
  3. The PC's pictures of codes 1..31 and 127: that code, but the arrow of 26 draws as
     16, and those of 10 and 13 as '?' (26, 10 and 13 end texts and lines); triangles
     that diagrams use as arrowheads draw as the nearest of 16, 17, 30 and 31.
  4. A few signs and the block elements code page 437 lacks: their nearest code.
  5. The other box-drawing characters by their arms: heavy is single, arcs are square
     corners, dashes are lines, a half line is the whole line; the diagonals are / \\ X.
  6. A letter code page 437 lacks: its canonical decomposition with combining marks
     dropped from the end until what is left composes into a character drawn as one
     code.
  7. Quotes as ' and ", dashes and the minus sign as -.
  8. A non-spacing mark (Mn) takes no column; it may compose with the character
     before it (the composition table below).
  9. A compatibility decomposition into one character drawn as one code: that code,
     followed by a blank when the character is wide.
 10. Format characters (Cf) and enclosing marks (Me) take no column.
 11. A wide character (East Asian Width W or F; an unassigned code point only in the
     blocks of CJK ideographs) draws as two '?'.
 12. Anything else draws as '?'.
"""
import sys
import unicodedata

OUTPUT_NAME = "txt2pcx/io/unicode_drawing_table.cpp"

# Kinds, as txt2pcx/io/unicode_drawing.h numbers them.
ONE_CODE, CODE_AND_BLANK, TWO_UNKNOWN, NO_COLUMN, MARK = range(5)
KIND_NAMES = ["one code", "code and blank", "two '?'", "no column", "mark"]
UNKNOWN = ord("?")

# The pictures of codes 1..31 and 127 on the PC screen.
LOW_PICTURES = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
PICTURES = {ch: code for code, ch in enumerate(LOW_PICTURES, start=1)}
PICTURES["⌂"] = 127
# 26, 10 and 13 end the text and its lines: their pictures draw otherwise.
PICTURES["→"] = 16
PICTURES["◙"] = UNKNOWN
PICTURES["♪"] = UNKNOWN
ARROWHEADS = {"▶": 16, "▸": 16, "▷": 16, "◀": 17, "◂": 17, "◁": 17, "▴": 30, "△": 30, "▾": 31, "▽": 31}

HIGH = {ch: code for code, ch in enumerate(bytes(range(128, 256)).decode("cp437"), start=128)}
ENCODE = {**{chr(c): c for c in range(128)}, **HIGH}
# Every character of code page 437, the pictures of 1..31 and 127 included.
CODE_OF = {**{ch: code for code, ch in enumerate(LOW_PICTURES, start=1)}, "⌂": 127, **ENCODE}

SIGNS = {"●": "•", "×": "x", "‹": "<", "›": ">", "‖": "║", "⋅": "·", "✓": "√", "✔": "√", "\u2800": " ",
         "▁": "_", "▂": "_", "▃": "▄", "▅": "▄", "▖": "▄", "▗": "▄",
         "▆": "█", "▇": "█", "▉": "█", "▊": "█", "▙": "█", "▛": "█", "▜": "█", "▟": "█",
         "▋": "▌", "▍": "▌", "▎": "▌", "▏": "▌", "▕": "▐", "▔": "▀", "▘": "▀", "▝": "▀", "▚": "▒", "▞": "▒"}
QUOTES_AND_DASHES = {**{chr(c): "'" for c in range(0x2018, 0x201C)}, **{chr(c): '"' for c in range(0x201C, 0x2020)},
                     **{chr(c): "-" for c in range(0x2010, 0x2016)}, "\u2212": "-"}
DIAGONALS = {"╱": "/", "╲": "\\", "╳": "X"}

DIRECTIONS = {"UP": ("U",), "DOWN": ("D",), "LEFT": ("L",), "RIGHT": ("R",),
              "VERTICAL": ("U", "D"), "HORIZONTAL": ("L", "R")}
WEIGHTS = {"LIGHT": "1", "HEAVY": "1", "SINGLE": "1", "DOUBLE": "2"}


def arms(ch):
    """The arms of a box-drawing character as a set of (direction, 1 or 2 lines)."""
    name = unicodedata.name(ch)[len("BOX DRAWINGS "):]
    for dashes in ("DOUBLE DASH", "TRIPLE DASH", "QUADRUPLE DASH", "ARC"):
        name = name.replace(dashes + " ", "")
    result, weight = set(), None
    for group in name.split(" AND "):
        words = group.split()
        weight = next((WEIGHTS[w] for w in words if w in WEIGHTS), weight)
        directions = [d for w in words if w in DIRECTIONS for d in DIRECTIONS[w]]
        if weight is None or not directions or any(w not in WEIGHTS and w not in DIRECTIONS for w in words):
            raise SystemExit("cannot read the arms of %s" % unicodedata.name(ch))
        result |= {(d, weight) for d in directions}
    if len(result) == 1:  # a half line is the whole line of its direction
        (d, w), = result
        result = {(e, w) for e in ("UD" if d in "UD" else "LR")}
    return frozenset(result)


BOXES = {arms(ch): code for ch, code in HIGH.items() if unicodedata.name(ch).startswith("BOX DRAWINGS ")}

# Python's unicodedata gives every unassigned code point the width F. EastAsianWidth.txt
# gives them N, but W in the blocks of CJK ideographs.
UNASSIGNED_WIDE = [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x2FFFD), (0x30000, 0x3FFFD)]


def is_wide(ch):
    if unicodedata.category(ch) == "Cn":
        return any(low <= ord(ch) <= high for low, high in UNASSIGNED_WIDE)
    return unicodedata.east_asian_width(ch) in "WF"


_drawings = {}


def drawing(ch):
    """(kind, code) for one character; a '?' that no rule chose is (ONE_CODE, None)."""
    if ch not in _drawings:
        _drawings[ch] = _drawing(ch)
    return _drawings[ch]


def one_code(ch):
    """The code ch draws as when the rules draw it as one code, else None."""
    kind, code = drawing(ch)
    return code if kind == ONE_CODE else None


def _drawing(ch):
    cp = ord(ch)
    category = unicodedata.category(ch)
    wide = is_wide(ch)
    if ch in ENCODE:
        return ONE_CODE, ENCODE[ch]
    for table in (PICTURES, ARROWHEADS):
        if ch in table:
            return ONE_CODE, table[ch]
    if ch in SIGNS:
        return ONE_CODE, CODE_OF[SIGNS[ch]]
    if ch in DIAGONALS:
        return ONE_CODE, CODE_OF[DIAGONALS[ch]]
    if 0x2500 <= cp <= 0x257F:
        return ONE_CODE, BOXES[arms(ch)]
    if category.startswith("L"):
        decomposed = unicodedata.normalize("NFD", ch)
        for end in range(len(decomposed), 0, -1):
            if end < len(decomposed) and not unicodedata.category(decomposed[end]).startswith("M"):
                break
            base = unicodedata.normalize("NFC", decomposed[:end])
            if len(base) == 1 and base != ch and one_code(base) is not None:
                return ONE_CODE, one_code(base)
    if ch in QUOTES_AND_DASHES:
        return ONE_CODE, CODE_OF[QUOTES_AND_DASHES[ch]]
    if category == "Mn":
        return MARK, 0
    compatible = unicodedata.normalize("NFKD", ch)
    if len(compatible) == 1 and compatible != ch and one_code(compatible) is not None:
        return (CODE_AND_BLANK if wide else ONE_CODE), one_code(compatible)
    if category in ("Cf", "Me"):
        return NO_COLUMN, 0
    if wide:
        return TWO_UNKNOWN, UNKNOWN
    return ONE_CODE, None


def entry(cp):
    if 0xD800 <= cp <= 0xDFFF:  # never decoded: a surrogate is not well-formed UTF-8
        return ONE_CODE << 8 | UNKNOWN
    kind, code = drawing(chr(cp))
    return kind << 8 | (UNKNOWN if code is None else code)


def compositions():
    """(character before, mark, composed character, its code) for every pair whose
    canonical composition is a character of code page 437."""
    targets = set(CODE_OF)
    by_decomposition = {}
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        by_decomposition.setdefault(unicodedata.normalize("NFD", chr(cp)), []).append(chr(cp))
    pairs = set()
    for target in targets:
        decomposed = unicodedata.normalize("NFD", target)
        for i in range(1, len(decomposed)):
            if unicodedata.category(decomposed[i]) != "Mn":
                continue
            rest = decomposed[:i] + decomposed[i + 1:]
            for before in by_decomposition.get(rest, []):
                for mark in by_decomposition.get(decomposed[i], []):
                    if unicodedata.category(mark) == "Mn" and unicodedata.normalize("NFC", before + mark) == target:
                        pairs.add((ord(before), ord(mark), ord(target), one_code(target)))
    return sorted(pairs)


# Three levels: code point >> 11 picks a middle block, whose entry for bits 4..10 picks a
# leaf of 16 entries. Blocks that repeat are stored once.
LEAF, MIDDLE = 16, 128


def deduplicate(values, size):
    """(index of each block of size values, the distinct blocks in order)."""
    index, blocks, numbers = {}, [], []
    for start in range(0, len(values), size):
        block = tuple(values[start:start + size])
        if block not in index:
            index[block] = len(blocks)
            blocks.append(block)
        numbers.append(index[block])
    return numbers, blocks


def write_table(path):
    leafOf, leaves = deduplicate([entry(cp) for cp in range(0x110000)], LEAF)
    middleOf, middles = deduplicate(leafOf, MIDDLE)
    assert len(middleOf) == 544 and len(middles) < 256 and len(leaves) < 65536
    # unicode_drawing.h: no mark begins with a byte below 0xCC (U+0300).
    assert all(unicodedata.category(chr(cp)) != "Mn" for cp in range(0x300))
    pairs = compositions()
    out = ["// Generated by tools/make_unicode_table.py from Unicode %s (Python's unicodedata):" %
           unicodedata.unidata_version,
           "// do not edit. How each character of a UTF-8 text is drawn: the rules are listed",
           "// at the top of the generator.",
           '#include "io/unicode_drawing.h"',
           "",
           "namespace unicode_drawing {",
           "",
           "// clang-format off",
           "const std::uint8_t middleOf[%d] = {" % len(middleOf)]
    out += wrap(["%d" % b for b in middleOf])
    out += ["};", "", "const std::uint16_t leafOf[%d][%d] = {" % (len(middles), MIDDLE)]
    for block in middles:
        out.append("    {")
        out += wrap(["%d" % b for b in block], indent=8)
        out.append("    },")
    out += ["};", "",
            "// kind << 8 | code; the kinds: %s." % ", ".join("%d %s" % (k, n) for k, n in enumerate(KIND_NAMES)),
            "const std::uint16_t leaves[%d][%d] = {" % (len(leaves), LEAF)]
    for block in leaves:
        out += wrap(["0x%x" % e for e in block], indent=4, close=("{", "},"))
    out += ["};", "",
            "// Sorted by the character before and the mark.",
            "const Composition compositions[%d] = {" % len(pairs)]
    for before, mark, composed, code in pairs:
        out.append("    {0x%04X, 0x%04X, 0x%04X, %d},  // %s + U+%04X = %s" %
                   (before, mark, composed, code, chr(before), mark, chr(composed)))
    out += ["};", "// clang-format on", "const std::size_t compositionCount = %d;" % len(pairs), "",
            "}  // namespace unicode_drawing", ""]
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out))


def wrap(items, indent=4, width=100, close=("", "")):
    items = list(items)
    if close[0]:
        items[0] = close[0] + items[0]
    lines, line = [], ""
    for item in items:
        piece = item + ","
        if line and len(line) + 1 + len(piece) > width - indent:
            lines.append(" " * indent + line)
            line = piece
        else:
            line = line + " " + piece if line else piece
    if line:
        lines.append(" " * indent + line)
    if close[1]:
        lines[-1] = lines[-1][:-1] + close[1]
    return lines


def show(text):
    for ch in text:
        kind, code = drawing(ch)
        shown = "?" if code is None else bytes([code]).decode("cp437") if code >= 32 else "code %d" % code
        print("U+%04X %-40s %-15s %s" % (ord(ch), unicodedata.name(ch, "?")[:40], KIND_NAMES[kind], shown))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--show":
        show(sys.argv[2])
    elif len(sys.argv) == 2 and not sys.argv[1].startswith("-"):
        write_table(sys.argv[1])
    else:
        sys.exit(__doc__.split("\n\n")[1])
