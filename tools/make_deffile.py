#!/usr/bin/python3
"""txt2pcx-mkdef: makes a txt2pcx definition file from a PSF console font.

Usage: txt2pcx-mkdef [--corners diagonal|square] [--scale N] FONT OUT.def

FONT is a PSF1 or PSF2 console font, gzipped or not, with or without a Unicode table
(without one, its first 256 glyphs are taken as code page 437). One character becomes
one cell of the font's own size (times N with --scale), from 6 to 31 dots each way.
Line characters are drawn by this program at the cell's centre and join their
neighbours; letters keep the font's shapes. --corners diagonal (the default) draws the
corners and tees of single box lines as diagonal strokes between the middles of the
cell edges, as glyphfont shows them on screen; square draws them square.

The shipped files are made with it (the test of the generator checks them):
  txt2pcx-mkdef --corners square /usr/share/consolefonts/Uni2-Terminus16.psf.gz txt2pcx/txt2pcx.def
  txt2pcx-mkdef --corners square --scale 2 .../Uni2-VGA8.psf.gz txt2pcx/square.def
  txt2pcx-mkdef .../Uni2-Terminus16.psf.gz txt2pcx/term.def
  txt2pcx-mkdef --scale 2 .../Uni2-VGA8.psf.gz txt2pcx/screen.def

With --scale, a font whose letters fill every row of the cell (an accent in the top row,
a descender in the bottom one) draws its last row once less, so that one row of paper
keeps the text rows apart.

Standard library only; this one file is the whole program.

The code design (worked values in the header of every file it writes): a character
that joins lines adds, besides its own code 4096 k in its cell, a digit into each of its
four neighbours, which tells that neighbour how it meets their common edge (a heavy
line has digits of their own); a stroke, '+', '<' and '>' also add 1 into the cells
two to their left and right, so that a cell sees whether a line goes on beyond its
neighbour (the far digit); an underscore, and in the square files a slash, add a
corner value into the cells whose corners their strokes meet. A cell's sum is therefore
    4096 k + SW + 2 SE + 4 N + 16 S + 64 E + 384 W
where k numbers the character's behaviour, SW and SE (0..1) are the bottom corners,
N and S (0..3) the digits from above and below, each with 2 more for a slash at the
top-left (N) or top-right (S) corner, and E and W (0..5) the digit and the far digit
from each side. The greatest sum is 2343 above 4096 k; each character has a page of
4096 codes, the pages the loader maps codes in, so that a character whose picture is
always the same (a letter) maps all its codes with one page; k up to 4,094, every sum
at most 16777215. The tables below are what a new
character or code slots into: BOX_ARMS, DYNAMIC (with the drawing of each kind in
dynamic()), SYMBOL_STATES, OWN_BITMAPS, and for the characters beyond code page 437
(written as #U+ records) unicode_characters().
"""
import array
import copy
import gzip
import io
import math
import os
import stat
import struct
import sys
import tempfile
import unicodedata
import zlib

MIN_CELL, MAX_CELL = 6, 31
# The largest font taken, after decompression: far above any console font (the largest
# of console-setup's is 39 KB), far below what would take the machine's memory.
MAX_FONT_BYTES = 16 * 1024 * 1024
PAPER, INK = '.', ' '          # pattern row characters: '.' is a 1 dot, ' ' a 0 dot
DIRS = 'NESW'

# ---- how line characters join -------------------------------------------------------
# Every character that takes part in joins has a state toward each of its four
# neighbours (north, east, south, west):
#   0  none: it never joins that side (letters, and most sides of an arrowhead);
#   1  takes a branch: a line along the other axis may end on it there ('|' left or
#      right, '+' on every side, the back of an arrowhead, a corner dot);
#   2  reaches: its stroke ends at the middle of that cell edge;
#   3  a slash's or a rounded corner's end at the top or bottom edge (only north and
#      south).
# It sends its neighbour on that side a digit for it. Left and right the digit is the
# state (0 to 2). Up and down, 0 and 1 send the same 0, 2 sends 1 and 3 sends 2: the
# pictures that depend on the cell above or below tell only a line's end (1) from a
# slash's or corner's end (2).
#
# A stroke (a character that reaches a side edge: '-', '─', '=', box lines, the
# diagonal files' slashes) also sends a 1 two cells to the left and two to the right
# ("far"), which adds to the digit of the character between. So a cell sees, left and
# right:
#   0  nothing;
#   1  a character that takes a branch (or nothing, with a stroke beyond it);
#   2  a stroke (or a character that takes a branch, with a stroke beyond it);
#   3  a stroke with a stroke beyond it.
# '+', '<' and '>' send the far digit too. A '-' is a line when it sees 2 or 3 on a
# side, or 1 on both; a character that takes branches ('|', '+', '.', arrowheads)
# joins the stroke on a side that shows 3, or 2 on both sides (a line runs through
# it): so "|--", "+-+-+", "-|-", "<->" and "-->" join, where "|-2048", "(1.00 -|",
# "| - |", "x->y" and "o-o" stay text: the '-' between a bar and a digit is a minus
# and the bar grows no branch toward it.
#
# A heavy line (the heavy box characters of Unicode) has the state 4 where its stroke
# reaches an edge: it sends 4 sideways (5 with a stroke beyond) and 3 up and down, so
# that a line character beside it grows a heavy branch. Every rule above reads a heavy
# value as the light one (heavy() below); double lines send what single lines send, so
# code page 437's mixes draw as they always did.
#
# Corners. An underscore's line runs along the bottom of its cell, so it meets the
# character beside it at that character's bottom corner, not at the middle of the edge;
# in the square-corner files a slash runs from corner to corner, so it meets the cells
# diagonal to it at their corners. Such a stroke adds a corner value into the cell
# whose corner it meets: 1 for the bottom-left corner (an underscore to the left, a
# slash from below left), 2 for the bottom-right one; for the top-left corner 2 onto
# the digit from above, for the top-right one 2 onto the digit from below (a slash
# from above; only in the square files, whose slashes send no digit up or down). The
# bottom corners have bits of their own, the lowest of the sum, which every rule but
# those of '|' and '+' ignores, so that their codes stay in runs. A top corner's 2 is
# no digit of its own: over a 0 it is the 2 of a rounded corner's end, over a 1 the 3
# of a heavy line, which are rare beside a slash's end; '|' and '+' read it as the
# slash, every other rule as the digit.
SIDE_DIGIT = {0: 0, 1: 1, 2: 2, 4: 4}
VERTICAL_DIGIT = {0: 0, 1: 0, 2: 1, 3: 2, 4: 3}
SIDE_VALUES, VERTICAL_VALUES = 6, 4
HEAVY = 4
# The weight of the value arriving from each side of a cell, above the two bits of the
# bottom corners: a cell's sum is
#     4096 k + SW + 2 SE + 4 N + 16 S + 64 E + 384 W
WEIGHT = {'N': 4, 'S': 4 * VERTICAL_VALUES, 'E': 4 * VERTICAL_VALUES ** 2,
          'W': 4 * VERTICAL_VALUES ** 2 * SIDE_VALUES}
CORNER_VALUE = {'SW': 1, 'SE': 2, 'NW': 2 * WEIGHT['N'], 'NE': 2 * WEIGHT['S']}
# Where a character's stroke meets a neighbour's corner: (column, row) of that
# neighbour from the character, and the neighbour's corner. The underscore's in every
# file, the slashes' in the square-corner files.
UNDERSCORE_CORNERS = {(1, 0): 'SW', (-1, 0): 'SE'}
SQUARE_SLASH_CORNERS = {
    ord('\\'): {(1, 1): 'NW', (-1, -1): 'SE'},
    ord('/'): {(-1, 1): 'NE', (1, -1): 'SW'},
}
# The greatest sum above 4096 k: a digit from above or below with a top corner's 2
# reaches 5, which carries into the next field. The codes of a character are rounded
# up to a power of two of at least 4096, the pages that the loader maps codes in: a
# character that always draws one picture maps its whole page, one entry.
MAX_OFFSET = (CORNER_VALUE['SW'] + CORNER_VALUE['SE'] + (VERTICAL_VALUES + 1) * (WEIGHT['N'] + WEIGHT['S'])
              + (SIDE_VALUES - 1) * (WEIGHT['E'] + WEIGHT['W']))
CODES_PER_CHAR = max(4096, 1 << MAX_OFFSET.bit_length())
LAST_CODE = 16777215

# Box characters of code page 437 as arms (north, east, south, west):
# 0 no arm, 1 single line, 2 double line.
BOX_ARMS = {
    0xB3: (1, 0, 1, 0), 0xB4: (1, 0, 1, 1), 0xB5: (1, 0, 1, 2), 0xB6: (2, 0, 2, 1),
    0xB7: (0, 0, 2, 1), 0xB8: (0, 0, 1, 2), 0xB9: (2, 0, 2, 2), 0xBA: (2, 0, 2, 0),
    0xBB: (0, 0, 2, 2), 0xBC: (2, 0, 0, 2), 0xBD: (2, 0, 0, 1), 0xBE: (1, 0, 0, 2),
    0xBF: (0, 0, 1, 1), 0xC0: (1, 1, 0, 0), 0xC1: (1, 1, 0, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 1, 0), 0xC4: (0, 1, 0, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 2, 1, 0),
    0xC7: (2, 1, 2, 0), 0xC8: (2, 2, 0, 0), 0xC9: (0, 2, 2, 0), 0xCA: (2, 2, 0, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 2, 0), 0xCD: (0, 2, 0, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 2, 0, 2), 0xD0: (2, 1, 0, 1), 0xD1: (0, 2, 1, 2), 0xD2: (0, 1, 2, 1),
    0xD3: (2, 1, 0, 0), 0xD4: (1, 2, 0, 0), 0xD5: (0, 2, 1, 0), 0xD6: (0, 1, 2, 0),
    0xD7: (2, 1, 2, 1), 0xD8: (1, 2, 1, 2), 0xD9: (1, 0, 0, 1), 0xDA: (0, 1, 1, 0),
}

# Characters whose picture depends on their neighbours: kind and states (N, E, S, W).
# hyphen: '-' is a line when it sees 2 or 3 on a side, or 1 on both; a free end stops where a
#   hyphen stops; otherwise it is a minus ("| - |", "x-y", "|-2048").
# hline, vline: '─' and '│' (and '|') run to both edges and grow a branch toward a
#   line of the other axis that they join: the tee or cross; a bar grows one along its
#   bottom rows toward an underscore beside it, whose line runs there ("|___|").
# plus: '+' draws only the arms toward the lines it joins (and toward a bar above or
#   below, and down and along the bottom rows toward an underscore beside it); alone it
#   is a plus sign.
# slash, backslash: one stroke from corner to corner, as a slash is drawn alone; a half
#   that meets a line turns into arms to it ("/--" over "|" is a corner). In the
#   diagonal files two diagonal strokes between edge middles, of which those with a
#   joined end are drawn, so that two slashes a row make glyphfont's slant; a slash
#   joins one beside it only in a slant (with a line or slash above or below), so
#   "http://" keeps both.
# arrow E/W/N/S: an arrowhead on a line that arrives from behind it (a bar above or
#   below, a line with a line beyond at the side); otherwise the ordinary character.
# corner S/N: '.' and ',' over a bar or a "'", "'" under a bar or a '.', with a stroke
#   beside: a rounded corner (".-", "-.", "'-", "-'", ",-"); otherwise the character.
# dot: 'o', 'O', '*' on a line through it (strokes on both sides, one of them going on
#   beyond, or bars above and below): a dot on the line; otherwise the letter, so that
#   "-*-" and "o-o" stay text.
# underscore: '_' beside another '_' or a line character is a line along the bottom of
#   the cell, edge to edge, so that "____" is one line that meets the corners of the
#   slashes at its ends ("\___/", " ___ " over "/   \") and the bottom branches of
#   the bars and pluses beside it ("|___|", "____|____"); in a word it is the letter.
# double: '=' between a character that takes branches and a stroke, or beside a stroke
#   with a stroke beyond, is a double line ("<====>", "+====+"); "a == b", "<=" and
#   "+=" stay text.
DYNAMIC = {
    ord('-'): ('hyphen', (1, 2, 1, 2)),
    0xC4:     ('hline', (1, 2, 1, 2)),
    ord('|'): ('vline', (2, 1, 2, 1)),
    0xB3:     ('vline', (2, 1, 2, 1)),
    ord('+'): ('plus', (1, 1, 1, 1)),
    ord('/'): ('slash', (3, 2, 3, 2)),
    ord('\\'): ('backslash', (3, 2, 3, 2)),
    ord('>'): ('arrowE', (0, 0, 0, 1)),
    ord('<'): ('arrowW', (0, 1, 0, 0)),
    ord('^'): ('arrowN', (0, 0, 1, 0)),
    ord('v'): ('arrowS', (1, 0, 0, 0)),
    ord('V'): ('arrowS', (1, 0, 0, 0)),
    ord('.'): ('cornerS', (0, 1, 3, 1)),
    ord(','): ('cornerS', (0, 1, 3, 1)),
    ord("'"): ('cornerN', (3, 1, 0, 1)),
    ord('o'): ('dot', (1, 1, 1, 1)),
    ord('O'): ('dot', (1, 1, 1, 1)),
    ord('*'): ('dot', (1, 1, 1, 1)),
    ord('='): ('double', (0, 2, 0, 2)),
    ord('_'): ('underscore', (0, 1, 0, 1)),
}
# Characters that take branches and yet send the far digit, as strokes do: so that
# the '+' at the end of "+-+-+-+" sees the line go on, and "<->" is an arrow. A bar
# sends none: "| - |" in a table keeps its minus.
FAR_BRANCHES = {ord('+'), ord('<'), ord('>')}
# In the square-corner files a slash runs corner to corner, so that slashes one a row
# touch at their corners; it takes branches, and a half of it that meets a line (a bar
# above or below, a line beside that goes on) turns into straight arms to it.
SQUARE_SLASH_STATES = (1, 1, 1, 1)

# The corners and tees that glyphfont's screen font draws as diagonal strokes between
# edge middles, as unions of the four diagonal pieces (NW: top middle to left middle).
# The diagonal-corner file uses these; the square-corner file draws them from BOX_ARMS.
DIAGONAL_BOX = {
    0xB4: ('NW', 'SW'), 0xBF: ('SW',), 0xC0: ('NE',), 0xC1: ('NW', 'NE'),
    0xC2: ('SW', 'SE'), 0xC3: ('NE', 'SE'), 0xD9: ('NW',), 0xDA: ('SE',),
}

# Fixed symbols drawn by this program that lines may end on: states (N, E, S, W).
SYMBOL_STATES = {
    0xE9: (2, 2, 2, 2), 0xF0: (2, 2, 2, 2),        # ring and square with a hole: nodes
    0x10: (0, 0, 0, 2), 0x11: (0, 2, 0, 0),        # triangles: a line meets the base
    0x1E: (0, 0, 2, 0), 0x1F: (2, 0, 0, 0),
    0x1A: (0, 0, 0, 2), 0x1B: (0, 2, 0, 0),        # arrows: a line meets the tail
    0x18: (0, 0, 2, 0), 0x19: (2, 0, 0, 0),
    0x1D: (0, 2, 0, 2),
    0xDB: (0, 0, 0, 0),                            # the full block
}

# ---- code page 437 ---------------------------------------------------------------------
# Codes 1 to 31 and 127 are pictures on the PC screen; Python's cp437 codec maps them to
# control characters, so they are listed here.
LOW_PICTURES = '☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼'
# 13 and 26 end a line or the text, so a text can never show them; 0, 32 and 255 are
# blank.
NEVER_DRAWN = (0, 13, 26, 32, 255)


def unicode_of(code):
    if 1 <= code < 32:
        return LOW_PICTURES[code - 1]
    if code == 127:
        return '⌂'
    return bytes([code]).decode('cp437')


# ---- the font ------------------------------------------------------------------------

class FontError(Exception):
    pass


def read_font_file(path):
    """The font's bytes, decompressed when gzipped, in pieces so that no more than
    MAX_FONT_BYTES is ever held; a device or a FIFO is not opened at all."""
    too_large = FontError('%s is larger than %d MB (after decompression): not a console font'
                          % (path, MAX_FONT_BYTES >> 20))
    try:
        if not stat.S_ISREG(os.stat(path).st_mode):
            raise FontError('%s is not a regular file' % path)
        with open(path, 'rb') as f:
            data = f.read(MAX_FONT_BYTES + 1)
    except OSError as e:
        raise FontError('cannot read %s: %s' % (path, e.strerror))
    if len(data) > MAX_FONT_BYTES:
        raise too_large
    if data[:2] == b'\x1f\x8b':
        try:
            with gzip.GzipFile(fileobj=io.BytesIO(data)) as f:
                data = f.read(MAX_FONT_BYTES + 1)
        except (OSError, EOFError, zlib.error) as e:
            raise FontError('%s: broken gzip data (%s)' % (path, e))
        if len(data) > MAX_FONT_BYTES:
            raise too_large
    return data


def check_cell(path, width, height, scale):
    """Refuses a font whose cells, scaled, are outside MIN_CELL..MAX_CELL dots."""
    if not (MIN_CELL <= width * scale <= MAX_CELL and MIN_CELL <= height * scale <= MAX_CELL):
        raise FontError('%s: cells of %d by %d dots%s; txt2pcx-mkdef makes cells of %d to '
                        '%d dots each way' % (
                            path, width * scale, height * scale,
                            ' (%d by %d, scaled %d times)' % (width, height, scale)
                            if scale > 1 else '', MIN_CELL, MAX_CELL))


def load_psf(path, scale=1, points=None):
    """A PSF1 or PSF2 console font: (width, height, {code page 437 code: rows}), each
    glyph a list of rows of 0/1 dots. Its header is checked (the cells, scaled, within
    MIN_CELL..MAX_CELL) before any glyph is read. `points`, a dict, gets the glyphs that
    the font's Unicode table gives to the letters of LETTER_BLOCKS, by code point."""
    data = read_font_file(path)
    if data[:2] == b'\x36\x04' and len(data) >= 4:
        mode, height = data[2], data[3]
        width, start, count = 8, 4, 512 if mode & 1 else 256
        size, has_table, utf8 = height, bool(mode & 6), False
    elif data[:4] == b'\x72\xb5\x4a\x86' and len(data) >= 32:
        _, start, flags, count, size, height, width = struct.unpack('<7I', data[4:32])
        has_table, utf8 = bool(flags & 1), True
    else:
        raise FontError('%s is not a PSF1 or PSF2 console font' % path)
    row_bytes = (width + 7) // 8
    if width < 1 or height < 1 or size != row_bytes * height:
        raise FontError('%s: a PSF font with a broken header' % path)
    check_cell(path, width, height, scale)
    if start + count * size > len(data):
        raise FontError('%s: the font file is cut short' % path)

    def glyph(index):
        rows = []
        for y in range(height):
            at = start + index * size + y * row_bytes
            bits = int.from_bytes(data[at:at + row_bytes], 'big')
            rows.append([bits >> (row_bytes * 8 - 1 - x) & 1 for x in range(width)])
        return rows

    index_of = {}                                  # character -> glyph index
    if has_table:
        pos = start + count * size
        for index in range(count):
            if utf8:
                end = data.find(b'\xff', pos)
                if end < 0:
                    break
                entry = data[pos:end].split(b'\xfe')[0]
                pos = end + 1
                for char in entry.decode('utf-8', 'replace'):
                    index_of.setdefault(char, index)
            else:
                in_sequence = False
                while pos + 1 < len(data):
                    value, = struct.unpack('<H', data[pos:pos + 2])
                    pos += 2
                    if value == 0xFFFF:
                        break
                    if value == 0xFFFE:
                        in_sequence = True     # sequences are not single characters
                    elif not in_sequence:
                        index_of.setdefault(chr(value), index)
    elif count < 256:
        raise FontError('%s has %d glyphs and no Unicode table: it cannot hold code '
                        'page 437' % (path, count))
    if points is not None and has_table:
        # An accented letter that the table gives the glyph of a code page 437 character
        # (Uni2-VGA8's ŷ is its y) is that character's stand-in, not a glyph of its own.
        shared = {index_of.get(unicode_of(code)) for code in range(1, 256)}
        for first, last in LETTER_BLOCKS:
            for cp in range(first, last + 1):
                char = chr(cp)
                if char in index_of and unicodedata.category(char)[0] in 'LS' and not (
                        index_of[char] in shared and unicodedata.decomposition(char)):
                    points[cp] = glyph(index_of[char])
    font = {}
    for code in range(1, 256):
        if has_table:
            index = index_of.get(unicode_of(code))
        else:
            index = code
        if index is not None:
            rows = glyph(index)
            if any(map(any, rows)) or code in NEVER_DRAWN:   # an empty glyph is no glyph
                font[code] = rows
    return width, height, font


def scaled(rows, scale, apart=False):
    """Every dot made scale by scale dots; `apart` draws the last row once less and
    leaves the cell's bottom row blank."""
    out = [[dot for dot in row for _ in range(scale)] for row in rows for _ in range(scale)]
    if apart:
        out = out[:-1] + [[0] * len(out[0])]
    return out


# Characters meant to tile, whose pictures run to the cell edges on purpose: the shades,
# the full block and the half blocks.
TILES = (0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF)


def fills_every_row(font, height):
    """Whether the letters ink both the top and the bottom row of the cell, so that two
    text rows would touch."""
    letters = [rows for code, rows in font.items() if code not in TILES
               and code not in BOX_ARMS]
    return any(any(rows[0]) for rows in letters) and any(any(rows[height - 1]) for rows in letters)


# ---- the cell: bitmaps of W by H flags, row 0 at the top ----------------------------

class Cell:
    """The cell's size, the line weight and the bands that lines run in: a vertical
    line fills the columns vband, a horizontal line the rows hband, each `weight`
    dots across. Double lines are two rails of the same weight on either side of the
    single line's place, which stays open between them."""

    def __init__(self, width, height, font):
        self.width, self.height = width, height
        self.weight = line_weight(width, height, font)
        w = self.weight
        self.vband = ((width - w) // 2, (width - w) // 2 + w - 1)
        self.hband = ((height - w) // 2, (height - w) // 2 + w - 1)
        self.vdouble = (self.vband[0] - w, self.vband[1] + w)
        self.hdouble = (self.hband[0] - w, self.hband[1] + w)

    def blank(self):
        return [[0] * self.width for _ in range(self.height)]

    def transposed(self):
        """The cell turned on its diagonal: width and height, and the bands, swapped."""
        t = copy.copy(self)
        t.width, t.height = self.height, self.width
        t.vband, t.hband = self.hband, self.vband
        t.vdouble, t.hdouble = self.hdouble, self.vdouble
        return t


def line_weight(width, height, font):
    """One weight for horizontal and vertical strokes: the mean of the font's own two
    strokes, the height of its '-' and the width of its '|', so that lines look as
    heavy as the letters beside them (3 dots for the doubled 8x8 font, whose
    horizontal bars are 2 dots and upright strokes 4; 1 for Terminus 8x16, 2 for
    Terminus 12x24). A font without both characters gets an eighth of the cell's
    smaller side."""
    def inked(rows):
        return sum(1 for row in rows if any(row))
    hyphen, bar = font.get(ord('-')), font.get(ord('|'))
    if hyphen and bar and inked(hyphen) and inked(bar):
        across = max(sum(row) for row in bar)
        return max(1, min(round((inked(hyphen) + across) / 2), min(width, height) // 4))
    return max(1, round(min(width, height) / 8))


def fill(g, cols, rows, value=1):
    for y in range(max(0, rows[0]), min(len(g), rows[1] + 1)):
        for x in range(max(0, cols[0]), min(len(g[0]), cols[1] + 1)):
            g[y][x] = value
    return g


def union(cell, *grids):
    g = cell.blank()
    for h in grids:
        for y, row in enumerate(h):
            for x, dot in enumerate(row):
                g[y][x] |= dot
    return g


def freeze(g):
    return tuple(tuple(row) for row in g)


def mirror(g):
    return [list(reversed(row)) for row in g]


def flip(g):
    return [list(row) for row in reversed(g)]


def transpose(g):
    return [list(column) for column in zip(*g)]


def invert(g):
    return [[1 - dot for dot in row] for row in g]


# ---- strokes --------------------------------------------------------------------------

def box(cell, n, e, s, w):
    """A box-drawing character from its arms (0 none, 1 single, 2 double), square
    corners. Double arms are drawn as one thick band minus the open middle, so that
    their rails turn corners and stop at each other; single arms are drawn last and
    cross the open middle of a double line that they end on."""
    g = cell.blank()
    W, H, k = cell.width - 1, cell.height - 1, cell.weight
    vb, hb = cell.vband, cell.hband
    # The rows that the horizontal arms cover and the columns of the vertical ones: an
    # arm of the other axis runs across them to their far side.
    rows_h = cell.hdouble if 2 in (e, w) else hb
    cols_v = cell.vdouble if 2 in (n, s) else vb
    if n == 2:
        fill(g, cell.vdouble, (0, rows_h[1]))
    if s == 2:
        fill(g, cell.vdouble, (rows_h[0], H))
    if e == 2:
        fill(g, (cols_v[0], W), cell.hdouble)
    if w == 2:
        fill(g, (0, cols_v[1]), cell.hdouble)
    if n == 2:
        fill(g, vb, (0, hb[1]), 0)
    if s == 2:
        fill(g, vb, (hb[0], H), 0)
    if e == 2:
        fill(g, (vb[0], W), hb, 0)
    if w == 2:
        fill(g, (0, vb[1]), hb, 0)
    through_h = e == 2 and w == 2
    through_v = n == 2 and s == 2
    if n == 1:
        fill(g, vb, (0, rows_h[0] + k - 1 if through_h else rows_h[1]))
    if s == 1:
        fill(g, vb, (rows_h[1] - k + 1 if through_h else rows_h[0], H))
    if e == 1:
        fill(g, (cols_v[1] - k + 1 if through_v else cols_v[0], W), hb)
    if w == 1:
        fill(g, (0, cols_v[0] + k - 1 if through_v else cols_v[1]), hb)
    return g


def band(size, weight):
    """The dots a line of `weight` fills across a cell side of `size`: centred, as the
    light line's band (a heavy band holds the light one)."""
    return ((size - weight) // 2, (size - weight) // 2 + weight - 1)


def heavy_weight(cell):
    """Heavy lines: twice the light weight, at most a third of the cell."""
    return max(cell.weight + 1, min(2 * cell.weight, min(cell.width, cell.height) // 3))


def box_w(cell, arms):
    """A light or heavy box character from its arms (north, east, south, west: 0, 'L'
    light, 'H' heavy), square corners: each arm a band of its weight from its edge across
    the bands of the arms of the other axis, so that a light arm meets a heavy line at
    its far side and corners stay square; an arm alone (a half line) ends at the far side
    of the centre band of its own weight."""
    g = cell.blank()
    W, H = cell.width, cell.height
    weights = {'L': cell.weight, 'H': heavy_weight(cell)}
    n, e, s, w = arms
    across = [band(H, weights[a]) for a in (e, w) if a]    # rows of the horizontal arms
    down = [band(W, weights[a]) for a in (n, s) if a]      # columns of the vertical arms
    for arm, side in ((n, 'N'), (s, 'S')):
        if not arm:
            continue
        cols = band(W, weights[arm])
        rows = across or [band(H, weights[arm])]
        if side == 'N':
            fill(g, cols, (0, max(r[1] for r in rows)))
        else:
            fill(g, cols, (min(r[0] for r in rows), H - 1))
    for arm, side in ((e, 'E'), (w, 'W')):
        if not arm:
            continue
        rows = band(H, weights[arm])
        cols = down or [band(W, weights[arm])]
        if side == 'W':
            fill(g, (0, max(c[1] for c in cols)), rows)
        else:
            fill(g, (min(c[0] for c in cols), W - 1), rows)
    return g


def dashed(cell, arm, count, vertical):
    """A straight light or heavy line broken into `count` dashes a cell; the cell's edges
    stay ink (each gap lies inside a dash's period), so dashes meet the solid lines
    beside them and the dashes of the next cell."""
    if vertical:
        return transpose(dashed(cell.transposed(), arm, count, False))
    g = box_w(cell, (0, arm, 0, arm))
    W = cell.width
    gap = max(1, round(W / count / 3))
    for i in range(count):
        centre = (i + 0.5) * W / count
        first = int(centre - gap / 2 + 0.5)
        for x in range(first, first + gap):
            if 0 < x < W - 1:
                for row in g:
                    row[x] = 0
    return g


def slanted(cell, top, bottom, rows):
    """A straight stroke of the cell's weight, measured across it, whose centre line
    runs from the point `top` to the point `bottom` ((x, y) in dots, y growing down),
    drawn in the rows `rows` (first, last). Each row gets the dots whose centres lie
    within half the weight of the centre line, measured along the row; a row that would
    touch the row before only at a corner is widened to meet it, so the stroke is one
    piece whichever way the dots are followed."""
    g = cell.blank()
    (x0, y0), (x1, y1) = top, bottom
    slope = (x1 - x0) / (y1 - y0)
    half = cell.weight * math.sqrt(1 + slope * slope) / 2
    previous = None
    for y in range(rows[0], rows[1] + 1):
        x = x0 + (y + 0.5 - y0) * slope
        first = max(0, math.ceil(x - half - 0.5 - 1e-9))
        last = min(cell.width - 1, math.floor(x + half - 0.5 + 1e-9))
        if first > last:                       # too thin to hold a dot: the nearest
            first = last = min(cell.width - 1, max(0, math.floor(x)))
        if previous:
            first = min(first, previous[1])
            last = max(last, previous[0])
        fill(g, (first, last), (y, y))
        previous = (first, last)
    return g


def piece(cell, name):
    """One of the four diagonal pieces that glyphfont's corners, tees and slashes are
    made of: NW runs from the middle of the top edge to the middle of the left edge;
    each ends in the line's band at both edges, so that it meets a straight line there."""
    vertical, horizontal = name
    cx = (cell.vband[0] + cell.vband[1] + 1) / 2
    cy = (cell.hband[0] + cell.hband[1] + 1) / 2
    ex = 0 if horizontal == 'W' else cell.width
    if vertical == 'N':
        g = slanted(cell, (cx, 0), (ex, cy), (0, cell.hband[1]))
    else:
        g = slanted(cell, (ex, cy), (cx, cell.height), (cell.hband[0], cell.height - 1))
    edge = 0 if horizontal == 'W' else cell.width - 1
    return fill(g, (edge, edge), cell.hband)


def corner_slash(cell):
    """'/' from corner to corner: diagonal neighbours touch at their common corner."""
    return slanted(cell, (cell.width, 0), (0, cell.height), (0, cell.height - 1))


def head_east(cell):
    """A filled arrowhead pointing east, tip at the right edge in the line's band; it
    widens toward its base, 5/16 of the way in, to 5/16 of the cell's height above
    and below the band."""
    g = cell.blank()
    W = cell.width
    base = round(W * 5 / 16)
    spread = round(cell.height * 5 / 16)
    for x in range(base, W):
        e = (W - 1 - x) * spread // max(1, W - 1 - base)
        fill(g, (x, x), (cell.hband[0] - e, cell.hband[1] + e))
    return g


def arrow_east(cell):
    base = round(cell.width * 5 / 16)
    return union(cell, fill(cell.blank(), (0, base - 1), cell.hband), head_east(cell))


def arrow_south(cell):
    return transpose(arrow_east(cell.transposed()))


def triangle_east(cell):
    """A filled triangle with its base on the west edge, where a line meets it."""
    g = cell.blank()
    length = round(cell.width * 13 / 16)
    spread = round(cell.height * 6 / 16)
    for x in range(length):
        e = -(-(length - 1 - x) * spread // max(1, length - 1))
        fill(g, (x, x), (cell.hband[0] - e, cell.hband[1] + e))
    return g


def triangle_south(cell):
    """A filled triangle with its base on the north edge."""
    return transpose(triangle_east(cell.transposed()))


def double_arrow(cell):
    """↔: a shaft with a head at each end, both ends on the line. The heads are 5/16
    of the cell long, at least 3 columns, and widen by at most a row a column, so that
    a narrow cell does not draw them as bars."""
    g = cell.blank()
    W = cell.width
    length = max(3, round(W * 5 / 16))
    spread = min(round(cell.height * 4 / 16), length - 1)
    fill(g, (0, W - 1), cell.hband)
    for x in range(W - length, W):
        e = (W - 1 - x) * spread // max(1, length - 1)
        fill(g, (x, x), (cell.hband[0] - e, cell.hband[1] + e))
        fill(g, (W - 1 - x, W - 1 - x), (cell.hband[0] - e, cell.hband[1] + e))
    return g


def ring(cell, square=False):
    """The two node symbols as glyphfont draws them, at the cell's size: a ring (0xE9),
    a disc of the cell's shape with a disc of half its size cut out, and a full square
    with the same hole (0xF0, square)."""
    g = cell.blank()
    W, H = cell.width, cell.height
    for y in range(H):
        for x in range(W):
            r = math.hypot((x + 0.5 - W / 2) / (W / 2), (y + 0.5 - H / 2) / (H / 2))
            g[y][x] = int(0.5 < r and (square or r <= 1.0))
    return g


# ---- the program's own bitmaps --------------------------------------------------------
# Characters that a font may lack, drawn on an 8 by 8 grid ('#' ink, row 0 the top of a
# capital letter, row 7 the descender) and scaled to the font's letters. Code page 437
# codes; every font that the shipped files come from lacks some of them, and the
# Uni2-VGA, Uni2-Fixed and Terminus console fonts together lack no other.
OWN_BITMAPS = {
    0x01: ('.######.', '#......#', '#.#..#.#', '#......#', '#.####.#', '#..##..#',
           '.######.', '........'),                                      # ☺
    0x02: ('.######.', '########', '##.##.##', '########', '##....##', '###..###',
           '.######.', '........'),                                      # ☻
    0x0F: ('#..##..#', '.#.##.#.', '..####..', '###..###', '###..###', '..####..',
           '.#.##.#.', '#..##..#'),                                      # ☼
    0x12: ('...##...', '..####..', '.######.', '...##...', '...##...', '.######.',
           '..####..', '...##...'),                                      # ↕
    0x14: ('.#######', '##.##.##', '##.##.##', '.####.##', '...##.##', '...##.##',
           '...##.##', '........'),                                      # ¶
    0x17: ('...##...', '..####..', '.######.', '...##...', '.######.', '..####..',
           '...##...', '########'),                                      # ↨
    0x1C: ('........', '........', '##......', '##......', '##......', '#######.',
           '........', '........'),                                      # ∟
    0x7F: ('........', '...#....', '..###...', '.##.##..', '##...##.', '##...##.',
           '#######.', '........'),                                      # ⌂
    0xFC: ('#.###...', '.##.##..', '.##.##..', '.##.##..', '........', '........',
           '........', '........'),                                      # ⁿ
    0x03: ('.##.##..', '#######.', '#######.', '#######.', '.#####..', '..###...',
           '...#....', '........'),                                      # ♥
    0x05: ('...##...', '..####..', '.######.', '########', '########', '.#.##.#.',
           '...##...', '..####..'),                                      # ♠
    0x04: ('...#....', '..###...', '.#####..', '#######.', '.#####..', '..###...',
           '...#....', '........'),                                      # ♦
    0x06: ('...##...', '..####..', '...##...', '.######.', '########', '.#.##.#.',
           '...##...', '..####..'),                                      # ♣
    0x09: ('........', '..####..', '.##..##.', '.#....#.', '.#....#.', '.##..##.',
           '..####..', '........'),                                      # ○
    0x0B: ('....####', '.....###', '....##.#', '.####...', '##..##..', '##..##..',
           '.####...', '........'),                                      # ♂
    0x0C: ('.####...', '##..##..', '##..##..', '.####...', '..##....', '######..',
           '..##....', '........'),                                      # ♀
    0x0D: ('...####.', '...##.##', '...##...', '...##...', '.####...', '#####...',
           '.###....', '........'),                                      # ♪
    0x0E: ('..######', '..##..##', '..######', '..##..##', '..##.###', '###.####',
           '###..##.', '........'),                                      # ♫
    0x16: ('........', '........', '........', '........', '#######.', '#######.',
           '#######.', '........'),                                      # ▬
    0x9E: ('####....', '##.##...', '##.##.#.', '####.###', '##....#.', '##....#.',
           '##.....#', '........'),                                      # ₧
    0xEC: ('........', '........', '.######.', '##.##.##', '##.##.##', '.######.',
           '........', '........'),                                      # ∞
    0xEF: ('.####...', '##..##..', '##..##..', '##..##..', '##..##..', '##..##..',
           '##..##..', '........'),                                      # ∩
    0xA9: ('........', '........', '........', '######..', '##......', '##......',
           '........', '........'),                                      # ⌐
    0xE0: ('........', '........', '.###.##.', '##.###..', '##..##..', '##.###..',
           '.###.##.', '........'),                                      # α
    0xE2: ('#######.', '##...##.', '##......', '##......', '##......', '##......',
           '####....', '........'),                                      # Γ
    0xE3: ('........', '#######.', '.##.##..', '.##.##..', '.##.##..', '.##.##..',
           '.##.##..', '........'),                                      # π
    0xE4: ('#######.', '##...##.', '.##.....', '..##....', '.##.....', '##...##.',
           '#######.', '........'),                                      # Σ
    0xE5: ('........', '........', '.######.', '##.##...', '##.##...', '##.##...',
           '.###....', '........'),                                      # σ
    0xE7: ('........', '.###.##.', '##.###..', '...##...', '...##...', '...##...',
           '...###..', '........'),                                      # τ
    0xE8: ('######..', '..##....', '.####...', '##..##..', '##..##..', '.####...',
           '..##....', '######..'),                                      # Φ
    0xEA: ('..###...', '.##.##..', '##...##.', '##...##.', '.##.##..', '.##.##..',
           '###.###.', '........'),                                      # Ω
    0xEB: ('..####..', '.##.....', '..##....', '.#####..', '##..##..', '##..##..',
           '.####...', '........'),                                      # δ
    0xED: ('......##', '.....##.', '.######.', '##.##.##', '##.##.##', '.######.',
           '.##.....', '##......'),                                      # φ
    0xEE: ('..####..', '.##.....', '##......', '#####...', '##......', '.##.....',
           '..####..', '........'),                                      # ε
}

# Glyphs that a font holds under a character but that show another one: Uni2-VGA8's
# Greek letters are shifted (its α is ß, Γ is ├, π is ≡, δ is Σ, φ is ÷ ...). The
# program draws these itself.
WRONG_GLYPHS = {
    'Uni2-VGA8': (0xE0, 0xE2, 0xE3, 0xE4, 0xE5, 0xE7, 0xE8, 0xEA, 0xEB, 0xED, 0xEE),
}


def letter_box(width, height, font):
    """The rows from the top of a capital to the bottom of a descender in the font, the
    box the program's own bitmaps are scaled into."""
    tops, bottoms = [], []
    for char in 'HMg':
        rows = font.get(ord(char))
        inked = [y for y, row in enumerate(rows or []) if any(row)]
        if inked:
            (tops if char != 'g' else bottoms).append(inked[0] if char != 'g' else inked[-1])
    top = min(tops) if tops else 0
    bottom = max(bottoms) if bottoms else height - 1
    if bottom - top < 6:
        top, bottom = 0, height - 1
    return top, bottom


def own_bitmap(code, width, height, box_rows):
    """The program's bitmap of `code`, scaled without smoothing to the font's size."""
    design = OWN_BITMAPS[code]
    top, bottom = box_rows
    rows = [[0] * width for _ in range(height)]
    for y in range(top, bottom + 1):
        source = design[(y - top) * 8 // (bottom - top + 1)]
        for x in range(width):
            rows[y][x] = int(source[x * 8 // width] == '#')
    return rows


def half_block(code, width, height):
    rows = [[0] * width for _ in range(height)]
    part = {0xDC: (0, width - 1, height // 2, height - 1),
            0xDF: (0, width - 1, 0, height // 2 - 1),
            0xDD: (0, width // 2 - 1, 0, height - 1),
            0xDE: (width // 2, width - 1, 0, height - 1)}[code]
    return fill(rows, part[:2], part[2:])


def complete_font(width, height, font):
    """The font with the characters it lacks drawn by the program where it can: its own
    bitmaps, the half blocks, the dark shade as the light one inverted, the inverse
    bullet and circle as the bullet and circle inverted. Returns the font and the codes
    so drawn."""
    font = dict(font)
    drawn = []
    box_rows = letter_box(width, height, font)
    for code in range(1, 256):
        if code in font or code in NEVER_DRAWN:
            continue
        if code in OWN_BITMAPS:
            font[code] = own_bitmap(code, width, height, box_rows)
        elif code in (0xDC, 0xDD, 0xDE, 0xDF):
            font[code] = half_block(code, width, height)
        else:
            continue
        drawn.append(code)
    for code, source in ((0xB2, 0xB0), (0x08, 0x07), (0x0A, 0x09)):
        if code not in font and source in font:
            font[code] = invert(font[source])
            drawn.append(code)
    return font, sorted(drawn)


# ---- characters -------------------------------------------------------------------------

class Behaviour:
    """How one character draws: its states toward the four neighbours, whether it sends
    the far digit, and its picture for every set of values arriving from the sides
    ({'N': 0..2, 'E': 0..3, 'S': 0..2, 'W': 0..3})."""

    def __init__(self, states, draw, far=None, corners=None):
        self.states = dict(zip(DIRS, states))
        self.far = any(self.states[d] in (2, HEAVY) for d in 'EW') if far is None else far
        self.corners = corners or {}    # (column, row) of a neighbour: the corner it meets
        self.draw = draw
        self.constant = None        # the one picture of a character drawn alike everywhere

    def picture(self, view):
        return self.draw(view)


def fixed(g, states=(0, 0, 0, 0)):
    frozen = freeze(g)
    b = Behaviour(states, lambda view: frozen)
    b.constant = frozen
    return b


def light(view):
    """The values from the sides with a heavy line read as a light one."""
    return {d: (1 if v == 3 else v) if d in 'NS' else (v - 2 if v >= HEAVY else v)
            for d, v in view.items()}


def corners_of(view, style):
    """The corners of a cell that strokes meet, and the digits from above and below
    without the top corners' 2 (which only the square files send). A 2 alone is also
    what a rounded corner sends: the end of ".--" above a '+' or of "'--" below it; it
    is read as that when a line beside joins the cell (".---+" over "'---" in a tree),
    as a slash otherwise ("+" at the end of a diagonal)."""
    corners = {c for c in ('SW', 'SE') if view[c]}
    beside = any(through(light(view), d) for d in 'EW')
    digits = {}
    for side, corner in (('N', 'NW'), ('S', 'NE')):
        digits[side] = view[side]
        if style == 'square' and (view[side] == 3 or (view[side] == 2 and not beside)):
            corners.add(corner)
            digits[side] -= 2
    return corners, digits


def low_sides(view, corners):
    """The sides on which an underscore's line meets the cell: the bottom corner on that
    side, and the 1 that the underscore sends as a character that takes branches (2 with
    a stroke beyond it). A slash from below meets the corner alone."""
    return {side for side, corner in (('W', 'SW'), ('E', 'SE'))
            if corner in corners and view[side] in (1, 2)}


def heavy(view, side):
    """Whether a heavy line reaches this side."""
    return view[side] == 3 if side in 'NS' else view[side] >= HEAVY


def line(value):
    """A stroke reaches this side with another stroke beyond it."""
    return value >= 3


def through(view, side):
    """Whether a character that takes branches joins the stroke on `side`: the stroke
    goes on beyond it, or strokes reach it from both sides (a line runs through it)."""
    other = {'N': 'S', 'S': 'N', 'E': 'W', 'W': 'E'}[side]
    return line(view[side]) or (stroke(view[side]) and stroke(view[other]))


def stroke(value):
    """A stroke reaches this side (with or without a line beyond)."""
    return value >= 2


def arc(cell, horizontal, vertical):
    """A rounded corner: a quarter ellipse from the middle of the `horizontal` edge
    ('E' or 'W') to the middle of the `vertical` edge ('N' or 'S'), leaving each edge
    along its line and in its band, 4-connected like the straight lines."""
    g = cell.blank()
    k = cell.weight
    cx, cy = cell.vband[0], cell.hband[0]
    ex = cell.width - k if horizontal == 'E' else 0
    ey = cell.height - k if vertical == 'S' else 0
    steps = 8 * (cell.width + cell.height)
    previous = None
    for i in range(steps + 1):
        t = i / steps * math.pi / 2
        x = round(ex + (cx - ex) * math.sin(t))
        y = round(ey + (cy - ey) * math.cos(t))
        points = [(x, y)] if previous is None or x == previous[0] or y == previous[1] \
            else [(x, previous[1]), (x, y)]
        for px, py in points:
            fill(g, (px, px + k - 1), (py, py + k - 1))
        previous = (x, y)
    return g


def disc(cell, radius, hollow):
    """A dot at the cell's centre: filled, or a ring of the line's weight."""
    g = cell.blank()
    cx = (cell.vband[0] + cell.vband[1] + 1) / 2
    cy = (cell.hband[0] + cell.hband[1] + 1) / 2
    for y in range(cell.height):
        for x in range(cell.width):
            r = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            g[y][x] = int(r <= radius and (not hollow or r > radius - cell.weight - 0.5))
    return g


def dynamic(code, kind, states, cell, font, style):
    char = chr(code - POINT if code >= POINT else code)
    margin = max(1, round(cell.width * 2 / 16))
    W, H = cell.width, cell.height

    def own(char):
        return font.get(ord(char), cell.blank())

    def hyphen(view):
        w, e = view['W'], view['E']
        if not (stroke(w) or stroke(e) or (w and e)):
            return hyphen_alone
        g = fill(cell.blank(), (0 if w else margin, W - 1 if e else W - 1 - margin), cell.hband)
        return stubs(g, {d for d in 'NS' if view[d] == 1})

    def stubs(g, sides):
        return union(cell, g, box(cell, *(1 if d in sides else 0 for d in DIRS)))

    def weighted_stubs(base, sides, raw):
        # Branches as heavy as the line they meet, on a line of either weight.
        if not sides:
            return box_w(cell, base)
        return box_w(cell, tuple(base[i] or ('H' if heavy(raw, d) else 'L') if d in sides else base[i]
                                 for i, d in enumerate(DIRS)))

    def hline(view, raw):
        sides = {d for d in 'NS' if view[d] == 1}
        if not any(heavy(raw, d) for d in sides):
            return stubs(box(cell, 0, 1, 0, 1), sides)
        return weighted_stubs((0, 'L', 0, 'L'), sides, raw)

    def low_arm(side):
        # Along the bottom rows from the edge on that side across the vertical band,
        # where the underscore's line beside ends.
        cols = (0, cell.vband[1]) if side == 'W' else (cell.vband[0], W - 1)
        return fill(cell.blank(), cols, (H - cell.weight, H - 1))

    def vline(view, raw, corners=()):
        sides = {d for d in 'EW' if through(view, d)}
        if not any(heavy(raw, d) for d in sides):
            g = stubs(box(cell, 1, 0, 1, 0), sides)
        else:
            g = weighted_stubs(('L', 0, 'L', 0), sides, raw)
        return union(cell, g, *(low_arm(d) for d in low_sides(raw, corners) - sides))

    def heavy_hline(view, raw):
        return weighted_stubs((0, 'H', 0, 'H'), {d for d in 'NS' if view[d] == 1}, raw)

    def heavy_vline(view, raw):
        return weighted_stubs(('H', 0, 'H', 0), {d for d in 'EW' if through(view, d)}, raw)

    def plus(view, raw, corners):
        arms = {d for d in 'EW' if through(view, d)} | {d for d in 'NS' if view[d] == 1}
        lows = low_sides(raw, corners) - arms
        # In the square files an arm toward each corner where a slash ends (a bottom
        # corner that an underscore meets is the underscore's).
        slashes = set()
        if style == 'square':
            slashes = corners - {{'W': 'SW', 'E': 'SE'}[d] for d in lows}
        if not arms and not lows and not slashes:
            return own('+')
        g = box(cell, *(1 if d in arms else 0 for d in DIRS))
        if lows:
            # Down from the centre to the bottom rows, and along them to the underscore.
            g = union(cell, g, fill(cell.blank(), cell.vband, (cell.hband[0], H - 1)),
                      *(low_arm(d) for d in lows))
        return union(cell, g, *(halves[c] for c in slashes))

    pieces = {name: piece(cell, name) for name in ('NW', 'NE', 'SW', 'SE')}
    corner = corner_slash(cell)
    # The halves of the corner-to-corner slashes, from the centre to each corner.
    halves = {'NE': [row if y < H // 2 else [0] * W for y, row in enumerate(corner)],
              'SW': [[0] * W if y < H // 2 else row for y, row in enumerate(corner)],
              'NW': [row if y < H // 2 else [0] * W for y, row in enumerate(mirror(corner))],
              'SE': [[0] * W if y < H // 2 else row for y, row in enumerate(mirror(corner))]}

    def slash(first, second, alone):
        (piece_a, ends_a), (piece_b, ends_b) = first, second
        # The corner-to-corner stroke in two halves, each with the two sides its end
        # lies between: for '/' the upper half ends between north and east.
        top = [row if y < H // 2 else [0] * W for y, row in enumerate(alone)]
        bottom = [[0] * W if y < H // 2 else row for y, row in enumerate(alone)]
        upper = set('NE') if piece_a == 'NW' else set('NW')
        halves = ((top, upper), (bottom, set(DIRS) - upper))

        def square(view):
            joined = {d for d in 'EW' if through(view, d)} | {d for d in 'NS' if view[d] == 1}
            if not joined:
                return alone
            # A half whose sides meet a line turns into straight arms to them (a slash
            # at the corner of "/--" over "|" is the corner), the other half stays.
            g = cell.blank()
            for half, sides in halves:
                arms = joined & sides
                g = union(cell, g, box(cell, *(int(d in arms) for d in DIRS)) if arms else half)
            return g

        def draw(view):
            if style == 'square':
                return square(view)
            # Beside it, a line that goes on; or a stroke, when a line or slash above or
            # below makes this slash part of a slant ("//" alone stays two slashes).
            vertical = {d for d in 'NS' if view[d]}
            sides = vertical | {d for d in 'EW' if line(view[d])
                                or (stroke(view[d]) and vertical)}
            a = bool(sides & set(ends_a))
            b = bool(sides & set(ends_b))
            if not a and not b:
                return alone
            return union(cell, *([pieces[piece_a]] if a else []),
                         *([pieces[piece_b]] if b else []))
        return draw

    def arrow(back, shape, char):
        if back in 'NS':
            return lambda view: shape if view[back] == 1 else own(char)
        return lambda view: shape if line(view[back]) else own(char)

    arcs = {(h, v): arc(cell, h, v) for h in 'EW' for v in 'NS'}

    def rounded(vertical, char):
        def draw(view):
            sides = [d for d in 'EW' if through(view, d)]
            if not view[vertical] or not sides:
                return own(char)
            return union(cell, *(arcs[d, vertical] for d in sides))
        return draw

    def dot(char):
        # 'o' a ring, 'O' a larger one, '*' a disc; the line stops at a ring.
        radius = min(W, H) * (7 if char == 'O' else 5) / 16
        hollow = char != '*'
        shape = disc(cell, radius, hollow)
        inside = disc(cell, radius - cell.weight - 0.5, False) if hollow else cell.blank()

        def draw(view):
            w, e = view['W'], view['E']
            across = stroke(w) and stroke(e) and (line(w) or line(e))
            down = view['N'] == 1 and view['S'] == 1
            if not across and not down:
                return own(char)
            g = box(cell, int(down), int(across), int(down), int(across))
            g = [[a and not b for a, b in zip(ra, rb)] for ra, rb in zip(g, inside)]
            return union(cell, g, shape)
        return draw

    def double(view):
        w, e = view['W'], view['E']
        if not (w and e and (stroke(w) or stroke(e)) and (w % 2 or e % 2)):
            return double_alone
        g = cell.blank()
        for y in double_rows:
            fill(g, (0, W - 1), (y, y + cell.weight - 1))
        return g

    def underscore(view):
        if not (view['W'] or view['E']):
            return low
        return fill(cell.blank(), (0, W - 1), (H - cell.weight, H - 1))

    low = own('_')
    hyphen_alone = fill(cell.blank(), (margin, W - 1 - margin), cell.hband)
    # The rails of a double line run where the font's '=' has its bars.
    double_alone = own('=')
    bars = [y for y, row in enumerate(double_alone) if any(row)]
    if bars:
        double_rows = [bars[0], bars[-1] - cell.weight + 1]
    else:
        double_rows = [cell.hdouble[0], cell.hdouble[1] - cell.weight + 1]

    # How each kind draws, made on demand: a function of the values from the sides.
    makers = {
        'hyphen': lambda: hyphen,
        'hline': lambda: hline,
        'vline': lambda: vline,
        'hheavy': lambda: heavy_hline,
        'vheavy': lambda: heavy_vline,
        'plus': lambda: plus,
        'slash': lambda: slash(('NW', 'NW'), ('SE', 'SE'), corner),
        'backslash': lambda: slash(('NE', 'NE'), ('SW', 'SW'), mirror(corner)),
        'arrowE': lambda: arrow('W', arrow_east(cell), '>'),
        'arrowW': lambda: arrow('E', mirror(arrow_east(cell)), '<'),
        'arrowS': lambda: arrow('N', arrow_south(cell), char),
        'arrowN': lambda: arrow('S', flip(arrow_south(cell)), '^'),
        'cornerS': lambda: rounded('S', char),
        'cornerN': lambda: rounded('N', char),
        'dot': lambda: dot(char),
        'double': lambda: double,
        'underscore': lambda: underscore,
    }
    draw = makers[kind]()
    cache = {}

    weighted = kind in ('hline', 'vline', 'hheavy', 'vheavy')
    # '|' and '+' look at the corners that strokes meet; every other rule reads the
    # digits alone.
    cornered = kind in ('vline', 'plus')

    def cached(view):
        key = tuple(view[d] for d in DIRS) + (view['SW'], view['SE']) if cornered else \
            tuple(view[d] for d in DIRS)
        if key not in cache:
            raw = {d: view[d] for d in DIRS}
            if cornered:
                corners, digits = corners_of(view, style)
                raw.update(digits)
                g = draw(light(raw), raw, corners)
            else:
                g = draw(light(raw), raw) if weighted else draw(light(raw))
            cache[key] = freeze(g)
        return cache[key]
    corners = None
    if kind in ('slash', 'backslash') and style == 'square':
        states = SQUARE_SLASH_STATES
        corners = SQUARE_SLASH_CORNERS[code]
    if kind == 'underscore':
        corners = UNDERSCORE_CORNERS
    # A slash sends no far digit: the dash of "-/" or the slash of "//" is no stroke
    # with a line beyond.
    far = False if kind in ('slash', 'backslash') else (code in FAR_BRANCHES or None)
    return Behaviour(states, cached, far=far, corners=corners)


def character_table(cell, font, style, points=None):
    """{code page 437 code, or POINT + code point: Behaviour} for every character the
    file draws."""
    table = unicode_characters(cell, font, points or {}, style)
    for code, rows in font.items():
        if code not in NEVER_DRAWN:
            table[code] = fixed(rows)
    pieces = {name: piece(cell, name) for name in ('NW', 'NE', 'SW', 'SE')}
    for code, arms in BOX_ARMS.items():
        states = tuple(2 if a else 0 for a in arms)
        if style == 'diagonal' and code in DIAGONAL_BOX:
            g = union(cell, *(pieces[p] for p in DIAGONAL_BOX[code]))
        else:
            g = box(cell, *arms)
        table[code] = fixed(g, states)
    symbols = {
        0xE9: ring(cell), 0xF0: ring(cell, square=True),
        0xDB: invert(cell.blank()),
        0x10: triangle_east(cell), 0x11: mirror(triangle_east(cell)),
        0x1F: triangle_south(cell), 0x1E: flip(triangle_south(cell)),
        0x1A: arrow_east(cell), 0x1B: mirror(arrow_east(cell)),
        0x19: arrow_south(cell), 0x18: flip(arrow_south(cell)), 0x1D: double_arrow(cell),
    }
    for code, g in symbols.items():
        table[code] = fixed(g, SYMBOL_STATES[code])
    for code, (kind, states) in DYNAMIC.items():
        table[code] = dynamic(code, kind, states, cell, font, style)
    # Characters of code page 437 that a UTF-8 text cannot reach by their codes: ◙ and ♪
    # are 10 and 13, line ends there, and → stands for ► in the reader's table. Their
    # code points get the glyphs of their codes.
    for code in (0x0A, 0x0D, 0x1A):
        if code in table:
            table[POINT + ord(unicode_of(code))] = table[code]
        elif code in font:
            table[POINT + ord(unicode_of(code))] = fixed(font[code])
    return table


# ---- characters beyond code page 437 ------------------------------------------------------
# Their keys in the character table are POINT + the code point (written "#U+XXXX"),
# after the 256 codes of code page 437, whose numbers k they leave as they were.
POINT = 1 << 24
CP437_CHARS = {unicode_of(code) for code in range(1, 256)}
# Lines and corners of the Box Drawing block that code page 437 lacks, from their names:
# arms north, east, south, west (0, 'L' light, 'H' heavy), dashes, or a rounded corner or
# a diagonal. (Double lines, and their mixes with single ones, are all in code page 437.)
DIRECTION_WORDS = {'UP': 'N', 'DOWN': 'S', 'LEFT': 'W', 'RIGHT': 'E', 'HORIZONTAL': 'EW',
                   'VERTICAL': 'NS'}
DASH_WORDS = (('DOUBLE DASH ', 2), ('TRIPLE DASH ', 3), ('QUADRUPLE DASH ', 4))
ARCS = {0x256D: ('E', 'S'), 0x256E: ('W', 'S'), 0x256F: ('W', 'N'), 0x2570: ('E', 'N')}
HEAVY_LINES = {0x2501: ('hheavy', (1, HEAVY, 1, HEAVY)), 0x2503: ('vheavy', (HEAVY, 1, HEAVY, 1))}


def box_drawing(cp):
    """(arms, dashes) of a light or heavy character of U+2500..U+257F, read from its name
    ("BOX DRAWINGS DOWN LIGHT AND RIGHT HEAVY": south light, east heavy): each clause
    between the ANDs gives its directions its weight, or the weight of the clause before."""
    name = unicodedata.name(chr(cp))[len('BOX DRAWINGS '):]
    dashes = 0
    for words, count in DASH_WORDS:
        if words in name:
            dashes, name = count, name.replace(words, '')
    arms, weight = {}, None
    for clause in name.split(' AND '):
        words = clause.split()
        weight = next((w[0] for w in words if w in ('LIGHT', 'HEAVY')), weight)
        for word in words:
            for d in DIRECTION_WORDS.get(word, ''):
                arms[d] = weight
    return tuple(arms.get(d, 0) for d in DIRS), dashes


def arm_states(arms):
    return tuple({0: 0, 'L': 2, 'H': HEAVY}[a] for a in arms)


def block_element(cp, W, H):
    """U+2580..U+259F by geometry: eighths from the bottom or the left, the upper and
    right eighths, the quadrants; None for the shades (the font's, as code page 437's)."""
    g = [[0] * W for _ in range(H)]
    if 0x2581 <= cp <= 0x2588:                     # lower one to eight eighths
        return fill(g, (0, W - 1), (H - round((cp - 0x2580) * H / 8), H - 1))
    if 0x2589 <= cp <= 0x258F:                     # left seven to one eighths
        return fill(g, (0, round((0x2590 - cp) * W / 8) - 1), (0, H - 1))
    if cp == 0x2594:
        return fill(g, (0, W - 1), (0, round(H / 8) - 1))
    if cp == 0x2595:
        return fill(g, (W - round(W / 8), W - 1), (0, H - 1))
    quadrants = {0x2596: 'c', 0x2597: 'd', 0x2598: 'a', 0x2599: 'acd', 0x259A: 'ad',
                 0x259B: 'abc', 0x259C: 'abd', 0x259D: 'b', 0x259E: 'bc', 0x259F: 'bcd'}
    if cp == 0x2580:
        return fill(g, (0, W - 1), (0, H // 2 - 1))
    if cp == 0x2590:
        return fill(g, (W // 2, W - 1), (0, H - 1))
    if cp in quadrants:                            # a b over c d
        for q in quadrants[cp]:
            cols = (0, W // 2 - 1) if q in 'ac' else (W // 2, W - 1)
            rows = (0, H // 2 - 1) if q in 'ab' else (H // 2, H - 1)
            fill(g, cols, rows)
        return g
    return None


def braille(cp, W, H):
    """A braille pattern: dots 1 2 3 7 down the left column, 4 5 6 8 down the right, each
    a square at the middle of its eighth of the cell, apart from every other dot and from
    the dots of the cells around."""
    bits = cp - 0x2800
    g = [[0] * W for _ in range(H)]
    size = max(1, min(W // 2, H // 4) // 2)
    places = ((0, 0), (0, 1), (0, 2), (1, 0), (1, 1), (1, 2), (0, 3), (1, 3))
    for bit, (column, row) in enumerate(places):
        if bits >> bit & 1:
            x = column * W // 2 + (W // 2 - size) // 2
            y = row * H // 4 + (H // 4 - size) // 2
            fill(g, (x, x + size - 1), (y, y + size - 1))
    return g


def shape(cell, radius_x, radius_y, kind, hollow):
    """A figure at the cell's centre: 'disc' (an ellipse), 'diamond' or 'square', of the
    given half widths, filled or a ring of the line's weight."""
    W, H, k = cell.width, cell.height, cell.weight

    def inside(x, y, rx, ry):
        dx, dy = abs(x + 0.5 - W / 2) / rx, abs(y + 0.5 - H / 2) / ry
        return {'disc': math.hypot(dx, dy), 'diamond': dx + dy, 'square': max(dx, dy)}[kind] <= 1
    g = cell.blank()
    for y in range(H):
        for x in range(W):
            g[y][x] = int(inside(x, y, radius_x, radius_y) and not (
                hollow and radius_x > k and radius_y > k
                and inside(x, y, radius_x - k, radius_y - k)))
    return g


def outline(cell, g):
    """A filled figure's edge, the line's weight deep."""
    out = [row[:] for row in g]
    for _ in range(cell.weight):
        out = [[int(out[y][x] and all(0 <= y + dy < cell.height and 0 <= x + dx < cell.width
                                      and out[y + dy][x + dx]
                                      for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))))
                for x in range(cell.width)] for y in range(cell.height)]
    return [[a and not b for a, b in zip(ra, rb)] for ra, rb in zip(g, out)]


def small_digit(cell, digit, box_rows, high):
    """A superscript or subscript digit: the font's digit shrunk to three fifths (a dot
    is ink where any dot it covers was), at the top of the letters or at their foot."""
    W, H = cell.width, cell.height
    inked = [(x, y) for y, row in enumerate(digit) for x, dot in enumerate(row) if dot]
    g = cell.blank()
    if not inked:
        return g
    x0, x1 = min(x for x, _ in inked), max(x for x, _ in inked)
    y0, y1 = min(y for _, y in inked), max(y for _, y in inked)
    w = max(2, round((x1 - x0 + 1) * 3 / 5))
    h = max(3, round((y1 - y0 + 1) * 3 / 5))
    left = (W - w) // 2
    top = box_rows[0] if high else min(H - 1, box_rows[1]) - h + 1
    for y in range(h):
        for x in range(w):
            sy = range(y0 + y * (y1 - y0 + 1) // h, y0 + ((y + 1) * (y1 - y0 + 1) - 1) // h + 1)
            sx = range(x0 + x * (x1 - x0 + 1) // w, x0 + ((x + 1) * (x1 - x0 + 1) - 1) // w + 1)
            inked = sum(digit[b][a] for b in sy for a in sx)
            if 3 * inked >= len(sy) * len(sx) and 0 <= top + y < H:
                g[top + y][left + x] = 1
    return g


SUPERSCRIPTS = '⁰¹²³⁴⁵⁶⁷⁸⁹'
SUBSCRIPTS = '₀₁₂₃₄₅₆₇₈₉'
# The letters taken from the font where it has them: Latin-1 and Latin Extended-A and -B,
# Greek and Cyrillic.
LETTER_BLOCKS = ((0x00A0, 0x024F), (0x0370, 0x03FF), (0x0400, 0x04FF))


def unicode_characters(cell, font, points, style):
    """{POINT + code point: Behaviour} for the characters beyond code page 437 that the
    file draws: the Box Drawing block, Block Elements, Braille, the shapes and arrows of
    diagrams, and the font's letters."""
    table = {}
    W, H = cell.width, cell.height
    box_rows = letter_box(W, H, font)
    for cp, rows in points.items():
        if chr(cp) not in CP437_CHARS and any(map(any, rows)):
            table[POINT + cp] = fixed(rows)
    for cp in range(0x2500, 0x2580):
        if chr(cp) in CP437_CHARS:
            continue
        if cp in HEAVY_LINES:
            kind, states = HEAVY_LINES[cp]
            table[POINT + cp] = dynamic(POINT + cp, kind, states, cell, font, style)
        elif cp in ARCS:
            horizontal, vertical = ARCS[cp]
            table[POINT + cp] = fixed(arc(cell, horizontal, vertical),
                                      tuple(2 if d in (horizontal, vertical) else 0 for d in DIRS))
        elif cp in (0x2571, 0x2572, 0x2573):
            slash = corner_slash(cell)
            g = {0x2571: slash, 0x2572: mirror(slash)}.get(cp) or union(cell, slash, mirror(slash))
            table[POINT + cp] = fixed(g)
        else:
            arms, dashes = box_drawing(cp)
            if dashes:
                arm = next(a for a in arms if a)
                g = dashed(cell, arm, dashes, vertical=bool(arms[0]))
            else:
                g = box_w(cell, arms)
            table[POINT + cp] = fixed(g, arm_states(arms))
    for cp in range(0x2580, 0x25A0):
        g = block_element(cp, W, H)
        if g is not None and chr(cp) not in CP437_CHARS:
            table[POINT + cp] = fixed(g)
    for cp in range(0x2800, 0x2900):
        table[POINT + cp] = fixed(braille(cp, W, H))
    r = min(W, H) / 2
    big = [[int(x < W and abs(y + 0.5 - H / 2) <= (W - x) * H * 0.4 / W) for x in range(W)]
           for y in range(H)]
    up = flip(triangle_south(cell))

    def double_shaft(g):
        return union(cell, g, fill(fill(cell.blank(), (0, W - 1), (cell.hdouble[0], cell.hdouble[0] + cell.weight - 1)),
                                   (0, W - 1), (cell.hdouble[1] - cell.weight + 1, cell.hdouble[1])))

    def open_head(g):
        # A chevron at the east end, its arms straight strokes of the line's weight from
        # above and below the rails to the tip at the east edge, over the double shaft.
        length = max(3, round(W / 2))
        spread = max(round(H / 4), (cell.hdouble[1] - cell.hdouble[0] + 1) // 2 + cell.weight + 1)
        cy = (cell.hband[0] + cell.hband[1] + 1) / 2
        upper = slanted(cell, (W - length + 0.5, cy - spread), (W - 0.5, cy),
                        (max(0, math.floor(cy - spread)), cell.hband[1]))
        lower = flip(upper) if H % 2 == 0 else upper
        return union(cell, g, upper, lower)
    shaft = open_head(double_shaft(cell.blank()))
    left = mirror(shaft)
    both = [[a or b for a, b in zip(ra, rb)] for ra, rb in zip(
        [row[:W // 2] + [0] * (W - W // 2) for row in left],
        [[0] * (W // 2) + row[W // 2:] for row in shaft])]
    dots = cell.blank()
    base_rows = [y for y, row in enumerate(font.get(ord('.'), [])) if any(row)] or [H - 3]
    for x in (W // 6, W // 2, W - 1 - W // 6):
        fill(dots, (x - (cell.weight - 1) // 2, x + cell.weight // 2), (base_rows[0], base_rows[0] + cell.weight - 1))
    rails = cell.blank()
    cx = (cell.vband[0] + cell.vband[1] + 1) / 2
    for x in (math.floor(cx - 1 - cell.weight), math.ceil(cx + 1)):
        fill(rails, (x, x + cell.weight - 1), box_rows)
    cross = cell.blank()
    side = max(3, round(min(W, H) * 5 / 8))
    x0, y0 = (W - side) // 2, (H - side) // 2
    for i in range(side):
        fill(cross, (x0 + i, x0 + i), (y0 + i, y0 + i))
        fill(cross, (x0 + side - 1 - i, x0 + side - 1 - i), (y0 + i, y0 + i))
    figures = {
        '●': (shape(cell, r * 0.85, r * 0.85, 'disc', False), (0, 0, 0, 0)),
        '◉': (union(cell, shape(cell, r * 0.85, r * 0.85, 'disc', True),
                    shape(cell, r * 0.35, r * 0.35, 'disc', False)), (0, 0, 0, 0)),
        '◎': (union(cell, shape(cell, r * 0.9, r * 0.9, 'disc', True),
                    shape(cell, r * 0.45, r * 0.45, 'disc', True)), (0, 0, 0, 0)),
        '◆': (shape(cell, r * 0.85, r * 0.85, 'diamond', False), (0, 0, 0, 0)),
        '◇': (shape(cell, r * 0.85, r * 0.85, 'diamond', True), (0, 0, 0, 0)),
        '□': (shape(cell, r * 0.7, r * 0.7, 'square', True), (0, 0, 0, 0)),
        '▪': (shape(cell, r * 0.45, r * 0.45, 'square', False), (0, 0, 0, 0)),
        '▫': (shape(cell, r * 0.5, r * 0.5, 'square', True), (0, 0, 0, 0)),
        '▶': (big, (0, 0, 0, 2)),
        '◀': (mirror(big), (0, 2, 0, 0)),
        '▷': (outline(cell, big), (0, 0, 0, 2)),
        '◁': (mirror(outline(cell, big)), (0, 2, 0, 0)),
        '△': (outline(cell, up), (0, 0, 2, 0)),
        '▽': (flip(outline(cell, up)), (2, 0, 0, 0)),
        '⇒': (shaft, (0, 0, 0, 2)),
        '⇐': (left, (0, 2, 0, 0)),
        '⇔': (both, (0, 2, 0, 2)),
        '×': (cross, (0, 0, 0, 0)),
        '⋅': (shape(cell, cell.weight, cell.weight, 'square', False), (0, 0, 0, 0)),
        '…': (dots, (0, 0, 0, 0)),
        '‾': (fill(cell.blank(), (0, W - 1), (box_rows[0], box_rows[0] + cell.weight - 1)), (0, 0, 0, 0)),
        '‖': (rails, (0, 0, 0, 0)),
    }
    for i, char in enumerate(SUPERSCRIPTS):
        digit = font.get(ord('0') + i)
        if digit and char not in CP437_CHARS:
            figures[char] = (small_digit(cell, digit, box_rows, True), (0, 0, 0, 0))
    for i, char in enumerate(SUBSCRIPTS):
        digit = font.get(ord('0') + i)
        if digit:
            figures[char] = (small_digit(cell, digit, box_rows, False), (0, 0, 0, 0))
    for char, (g, states) in figures.items():
        if not (char in SUPERSCRIPTS and POINT + ord(char) in table):   # the font's ¹ ³
            table[POINT + ord(char)] = fixed(g, states)
    return table


def views():
    """Every set of values arriving from the sides, in the order of the codes they
    give: (value, {side: value}), up to the greatest sum; the codes of a character's
    page past it draw its most common picture."""
    for value in range(MAX_OFFSET + 1):
        # The codes past the last field's range come only from fields that carried:
        # they draw as its greatest value.
        yield value, {'SW': value & CORNER_VALUE['SW'], 'SE': value & CORNER_VALUE['SE'],
                      'N': value // WEIGHT['N'] % VERTICAL_VALUES,
                      'S': value // WEIGHT['S'] % VERTICAL_VALUES,
                      'E': value // WEIGHT['E'] % SIDE_VALUES,
                      'W': min(value // WEIGHT['W'], SIDE_VALUES - 1)}


def pictures(behaviour):
    """The character's picture for every set of arriving values, in code order."""
    return tuple(behaviour.picture(view) for _, view in views())


def digit_of(side, state):
    return VERTICAL_DIGIT[state] if side in 'NS' else SIDE_DIGIT[state]


# ---- writing the file -------------------------------------------------------------------

FONT_NOTES = (
    # (start of the font file's name, lines about its licence)
    ('Uni2-VGA', ('Its package (console-setup-linux) states: "All console fonts are public',
                  'domain by nature."')),
    ('Uni2-Terminus', ('Terminus Font: Copyright (c) 2010 Dimitar Toshkov Zhekov, with Reserved',
                       'Font Name "Terminus Font"; licensed under the SIL Open Font License,',
                       'Version 1.1 (docs/fonts/OFL-Terminus.txt with txt2pcx). These letter',
                       'shapes, as part of this file, are under the same licence.')),
)

HEADER = """\
; {name}: a definition file of txt2pcx, {corner_words}.
; Written by txt2pcx-mkdef (tools/make_deffile.py) with the options
;     {options}
; edit that program and run it again rather than this file.
;
; Letter shapes: the console font {font}{scale_words}.
{font_note}; Drawn by txt2pcx-mkdef (the font lacks them or shows them wrong):
;     {drawn}.
;
; One character is one cell of {W} by {H} dots; pitch 1 by 1. Lines are {weight} dot(s)
; wide, horizontal and vertical alike. Pattern rows: '.' is a 1 dot (white paper)
; and a blank a 0 dot (black ink), so the picture is black on white; the /i option
; turns it white on black like the screen.
;
; Codes. A character that joins lines stamps its own code in its cell and one digit
; into each of its four neighbours, which tells how it meets their common edge:
; 0 never joins (or, across a top or bottom edge, only takes a branch), 1 takes a
; branch (left and right) or reaches the edge (above and below), 2 reaches the
; edge (left and right) or is a slash's or a rounded corner's end (above and below).
; A line character also adds 1 into the cells two to its left and right, so that a
; cell sees 3 from a stroke beside it that a line goes on beyond (in "|--" and "+-+"
; the bar and the plus join the dash, in "|-2048" they do not). A heavy line (the
; heavy box characters) sends 4 left and right (5 with a stroke beyond) and 3 up and
; down, so that a line beside it grows a heavy branch. Corners: an underscore, whose
; line runs along the bottom of its cell, adds SW = 1 into the cell to its right and
; SE = 1 into the cell to its left; in the square-corner files a slash, which runs
; from corner to corner, adds them into the cells diagonal to it below, and 2 onto N
; (top-left corner) or S (top-right corner) of those above it. Only '|' and '+' look
; at corners: they grow a branch along their bottom rows to an underscore, and a '+'
; an arm to each corner where a slash ends; a 2 alone beside a line that joins the
; '+' is a rounded corner's end. A cell's sum is
;     {codes} k + SW + 2 SE + 4 N + 16 S + 64 E + 384 W
; with k the character's number below, N and S from 0 to 3 (with a corner's 2, up to
; 5) and E and W from 0 to 5. Worked value: in "+--" above "|", the '+' (k {plus_k})
; gets E = 2 + 1 from the dashes and S = 1 from '|': {codes} * {plus_k} + 192 + 16 =
; {plus_sum}, which draws a square corner with arms east and south. Codes reach
; 16777215 in 32-bit sums.
; Each code list below maps the sums of one picture; codes that no list maps draw
; set 0, the empty cell. #U+ records give the characters beyond code page 437 their
; own glyphs in UTF-8 texts.
"""

CORNER_WORDS = {
    'diagonal': 'line corners and tees drawn as glyphfont shows them on screen',
    'square': 'square corners and straight tees',
}


def describe(code):
    if code >= POINT:
        return 'U+%04X' % (code - POINT)
    if 33 <= code < 127:
        return "'%s'" % chr(code)
    return '0x%02X' % code


def glyph_record(code, k, behaviour):
    own = CODES_PER_CHAR * k
    if code >= POINT:
        head = '#U+%04X' % (code - POINT)
    elif 33 <= code < 127:
        head = '"%s"' % chr(code)
    else:
        head = '#%d' % code
    s = {d: digit_of(d, state) for d, state in behaviour.states.items()}
    if not any(s.values()) and not behaviour.far and not behaviour.corners:
        return '%s 0 0 0 0  %d' % (head, own)
    # Row-major from the north-west corner: the digits for the neighbours above, beside
    # and below, the corner values for those whose corners its stroke meets, and with
    # the far digit the cells two to the left and right.
    rows = [[0, WEIGHT['S'] * s['N'], 0],
            [WEIGHT['E'] * s['W'], own, WEIGHT['W'] * s['E']],
            [0, WEIGHT['N'] * s['S'], 0]]
    for (dx, dy), corner in behaviour.corners.items():
        rows[1 + dy][1 + dx] += CORNER_VALUE[corner]
    x = 1
    if behaviour.far:
        rows = [[0] + row + [0] for row in rows]
        rows[1][0], rows[1][-1] = WEIGHT['E'], WEIGHT['W']
        x = 2
    y_min = -1 if s['N'] or any(dy < 0 for _, dy in behaviour.corners) else 0
    y_max = 1 if s['S'] or any(dy > 0 for _, dy in behaviour.corners) else 0
    cells = [c for row in rows[1 + y_min:2 + y_max] for c in row]
    return '%s %d %d %d %d  %s' % (head, -x, x, y_min, y_max, ' '.join(str(c) for c in cells))


def code_list(runs):
    """Runs of codes (first, last) as a list of entries: "first -last", or "first"."""
    entries = []
    for first, last in runs:
        entries.append(str(first))
        if last > first:
            entries.append(str(-last))
    return entries


def runs_of(ordered):
    """The runs of codes each set's list names, in the order of the sets (each given as
    its ascending runs [first, last]): a set's own runs, and between two of them the codes
    that only later sets map, so that its run goes on over them (a later list replaces an
    earlier mapping, and the loader maps a run in one step). The codes of a set that draws
    as many neighbours' sums one picture come in runs broken by the sums of the other
    pictures; listed before those, it names one run where it would name many."""
    size = max(r[1] for _, runs in ordered for r in runs[-1:]) + 2
    last = array.array('i', bytes(4 * size))       # the set that maps each code last
    for number, (_, runs) in enumerate(ordered):
        for a, b in runs:
            last[a:b + 1] = array.array('i', [number]) * (b - a + 1)
    out = []
    for number, (_, runs) in enumerate(ordered):
        merged = []
        for a, b in runs:
            if merged and (a == merged[-1][1] + 1 or min(last[merged[-1][1] + 1:a]) > number):
                merged[-1][1] = b
            else:
                merged.append([a, b])
        out.append(merged)
    return out


def build(cell, font, style, points=None):
    table = character_table(cell, font, style, points)
    # Characters that behave alike share a number; numbering follows the codes.
    numbers, behaviour_pictures, char_numbers = {}, {}, {}
    for code in sorted(table):
        b = table[code]
        drawn = b.constant if b.constant is not None else pictures(b)
        signature = (tuple(b.states.values()), b.far, tuple(sorted(b.corners.items())),
                     b.constant is not None, drawn)
        if signature not in numbers:
            numbers[signature] = len(numbers) + 1
            behaviour_pictures[numbers[signature]] = drawn
        char_numbers[code] = numbers[signature]
    assert len(numbers) * CODES_PER_CHAR + CODES_PER_CHAR - 1 <= LAST_CODE, len(numbers)
    # A character whose picture depends on its neighbours maps all its codes first to
    # the picture most of them draw (the defaults, right after the empty cell), and the
    # others later to theirs: a later list replaces an earlier mapping, and the
    # pictures that come in runs of single codes need not list the codes between.
    empty = freeze(cell.blank())
    defaults, sets = {}, {empty: []}
    for k in sorted(behaviour_pictures):
        drawn = behaviour_pictures[k]
        whole = range(CODES_PER_CHAR * k, CODES_PER_CHAR * (k + 1))
        if isinstance(drawn[0][0], int):            # one picture for every code of k
            sets.setdefault(drawn, []).append([whole[0], whole[-1]])
            continue
        counts = {}
        for picture in drawn:
            counts[picture] = counts.get(picture, 0) + 1
        common = max(counts, key=counts.get)
        defaults.setdefault(common, []).append([whole[0], whole[-1]])
        for value, picture in enumerate(drawn):
            if picture != common:
                c = CODES_PER_CHAR * k + value
                runs = sets.setdefault(picture, [])
                if runs and runs[-1][1] + 1 == c:
                    runs[-1][1] = c
                else:
                    runs.append([c, c])
    # The sets of the most codes first: their runs go on over the codes of the later ones.
    others = sorted(((p, runs) for p, runs in sets.items() if runs and p != empty),
                    key=lambda item: -sum(b - a + 1 for a, b in item[1]))
    ordered = [(empty, sets.pop(empty))] + list(defaults.items()) + others
    return table, char_numbers, ordered


def render_file(cell, font, style, name, font_name, scale, drawn, options, apart=False,
                points=None):
    table, char_numbers, sets = build(cell, font, style, points)
    plus_k = char_numbers[ord('+')]
    note = next((lines for start, lines in FONT_NOTES if font_name.startswith(start)), ())
    out = [HEADER.format(
        name=name, corner_words=CORNER_WORDS[style], options=options, font=font_name,
        scale_words=(', every dot made %d by %d dots' % (scale, scale) if scale > 1 else '')
        + (';\n;     its last row %d by %d, so that a row of paper keeps text rows apart'
           % (scale, scale - 1) if apart else ''),
        font_note=''.join('; %s\n' % line for line in note),
        drawn=' '.join(describe(c) for c in drawn) or 'none',
        W=cell.width, H=cell.height, weight=cell.weight, plus_k=plus_k, codes=CODES_PER_CHAR,
        plus_sum=CODES_PER_CHAR * plus_k + WEIGHT['E'] * 3 + WEIGHT['S'] * 1)]
    out.append('% 1 1\n')
    out.append(';\n; Glyphs: the character, its bounds (west, east, north, south) and codes.\n')
    for code in sorted(table):
        out.append('%s  ; k %d %s\n' % (glyph_record(code, char_numbers[code], table[code]),
                                       char_numbers[code], describe(code)))
    owners = {}
    for code, k in char_numbers.items():
        owners.setdefault(k, []).append(describe(code))
    out.append(';\n; Pattern sets, %d rows of %d dots each, and the sums that draw them.\n'
               % (cell.height, cell.width))
    for number, ((picture, codes), runs) in enumerate(zip(sets, runs_of(sets))):
        if codes:
            ks = sorted({k for a, b in codes for k in range(a // CODES_PER_CHAR, b // CODES_PER_CHAR + 1)})
            label = ', '.join(' '.join(owners[k]) for k in ks)
        else:
            label = 'the empty cell'
        out.append('; set %d: %s\n' % (number, label))
        for row in picture:
            out.append("'%s'\n" % ''.join(INK if dot else PAPER for dot in row))
        entries = code_list(runs) + ['0']
        line = '>'
        for entry in entries:
            if len(line) + 1 + len(entry) > 88:
                out.append(line + '\n')
                line = ' '
            line += ' ' + entry
        out.append(line + '\n')
    text = ''.join(out)
    assert '\r' not in text
    return text.replace('\n', '\r\n').encode('ascii')


USAGE = 'usage: txt2pcx-mkdef [--corners diagonal|square] [--scale N] FONT OUT.def'
# The version of the txt2pcx it belongs to (the project's version; the generator's test
# compares them).
VERSION = '1.0.0'


def parse_arguments(argv):
    style, scale, rest = 'diagonal', 1, []
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in ('-h', '--help'):
            # What it does, how it is called, the options, the shipped files as examples.
            paragraphs = __doc__.split('\n\n')
            print('\n\n'.join([paragraphs[0], USAGE] + paragraphs[2:4]))
            print('\nOUT.def gets the extension .def when its name has no \'.\', as txt2pcx looks')
            print('for it. More: man txt2pcx-mkdef, man txt2pcx.def.')
            sys.exit(0)
        if arg == '--version':
            print('txt2pcx-mkdef %s' % VERSION)
            sys.exit(0)
        if arg in ('--corners', '--scale'):
            if i + 1 == len(argv):
                raise FontError('%s needs a value\n%s' % (arg, USAGE))
            value = argv[i + 1]
            i += 2
        elif arg.startswith('--corners=') or arg.startswith('--scale='):
            arg, value = arg.split('=', 1)
            i += 1
        elif arg.startswith('-') and arg != '-':
            raise FontError('unknown option %s\n%s' % (arg, USAGE))
        else:
            rest.append(arg)
            i += 1
            continue
        if arg == '--corners':
            if value not in CORNER_WORDS:
                raise FontError('--corners takes diagonal or square, not %s' % value)
            style = value
        else:
            if not (value.isascii() and value.isdigit()) or not 1 <= int(value) <= 4:
                raise FontError('--scale takes a whole number from 1 to 4, not %s' % value)
            scale = int(value)
    if len(rest) != 2:
        raise FontError(USAGE)
    return style, scale, rest[0], rest[1]


def same_file(a, b):
    try:
        return os.path.samefile(a, b)
    except OSError:
        return os.path.realpath(a) == os.path.realpath(b)


def write_whole(path, data):
    """Writes the file under a new name beside it and renames it over the old one only
    when it is complete, so a failure (a full disk) keeps the old file as it was. A link
    is followed (the file it names is replaced); a name that is not a regular file (a
    FIFO, a terminal) or is standard output is written directly."""
    target = os.path.realpath(path)
    try:
        status = os.stat(path)
    except FileNotFoundError:
        status = None
    # /dev/stdout and its kin lead through /proc to whatever the descriptor is, a file
    # opened by the shell included: written to, never replaced.
    if status is not None and (not stat.S_ISREG(status.st_mode) or target.startswith(('/proc/', '/dev/'))):
        with open(path, 'wb') as f:
            f.write(data)
        return
    if status is not None:
        mode = stat.S_IMODE(status.st_mode)
    else:
        umask = os.umask(0)
        os.umask(umask)
        mode = 0o666 & ~umask
    folder, name = os.path.split(target)
    descriptor, part = tempfile.mkstemp(prefix='.%s.' % name, suffix='.part', dir=folder or '.')
    try:
        with os.fdopen(descriptor, 'wb') as f:
            os.fchmod(f.fileno(), mode)
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(part, target)
    except BaseException:
        os.remove(part)
        raise


def is_special_file(path):
    """Whether path names something that exists and is neither a file nor a folder."""
    try:
        mode = os.stat(path).st_mode
    except OSError:
        return False
    return not stat.S_ISREG(mode) and not stat.S_ISDIR(mode)


def main(argv):
    try:
        style, scale, font_path, out_path = parse_arguments(argv)
        if '.' not in os.path.basename(out_path) and not is_special_file(out_path):
            out_path += '.def'  # the name txt2pcx looks for; a device is written as named
        if same_file(font_path, out_path):
            raise FontError('%s is the font itself: the definition file needs another name'
                            % out_path)
        points = {}
        width, height, font = load_psf(font_path, scale, points)
        stem = os.path.basename(font_path).split('.')[0]
        for code in WRONG_GLYPHS.get(stem, ()):
            font.pop(code, None)
        if stem in WRONG_GLYPHS:                   # and the rest of its Greek letters
            points = {cp: rows for cp, rows in points.items() if not 0x0370 <= cp <= 0x03FF}
        font, drawn = complete_font(width, height, font)
        apart = scale > 1 and fills_every_row(font, height)
        font = {code: scaled(rows, scale, apart and code not in TILES)
                for code, rows in font.items()}
        points = {cp: scaled(rows, scale, apart) for cp, rows in points.items()}
        cell = Cell(width * scale, height * scale, font)
        missing = [c for c in range(1, 256) if c not in NEVER_DRAWN and c not in font
                   and c not in BOX_ARMS and c not in SYMBOL_STATES and c not in DYNAMIC]
        options = ' '.join((['--corners square'] if style == 'square' else [])
                           + (['--scale %d' % scale] if scale > 1 else [])
                           + [os.path.basename(font_path), os.path.basename(out_path)])
        data = render_file(cell, font, style, os.path.basename(out_path),
                           os.path.basename(font_path), scale, drawn, options, apart, points)
    except FontError as e:
        print('txt2pcx-mkdef: %s' % e, file=sys.stderr)
        return 2
    try:
        write_whole(out_path, data)
    except OSError as e:
        print('txt2pcx-mkdef: cannot write %s: %s' % (out_path, e.strerror), file=sys.stderr)
        return 1
    if missing:
        print('txt2pcx-mkdef: %s lacks %d characters, left blank: %s' % (
            os.path.basename(font_path), len(missing), ' '.join(describe(c) for c in missing)),
            file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
