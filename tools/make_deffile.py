#!/usr/bin/python3
"""Writes the definition files that ship with txt2pcx: txt2pcx.def (line corners and
tees as diagonal strokes, as glyphfont shows them on screen) and square.def
(square corners and straight tees).

Usage:
  make_deffile.py OUTDIR            write both files into OUTDIR
  make_deffile.py --check FILE...   parse files back and test their ranges and joins
  make_deffile.py --preview DEF TEXT OUT.pbm
                                    draw TEXT as txt2pcx would (for a quick look)

Letter shapes come from the public-domain 8x8 console font Uni2-VGA8 of Debian's
console-setup-linux package, every dot doubled; the line characters come from the
tables in deffile/lines.py. Standard library only.

The code design (worked values in the file header written below): one character is
one cell of 16 by 16 dots, pitch 1 by 1. A character that joins lines adds, besides
its own code in the centre, a digit into each of its four neighbours: its state
toward that neighbour (deffile/lines.py), 0..3 across a horizontal edge (to the cell
above or below) and 0..2 across a vertical one. A cell's sum is therefore
    144 * k  +  N + 4 S + 16 E + 48 W
where k numbers the character's behaviour and N, S, E, W are the states of the
neighbours toward it. 144 codes per character, k up to 226, so every sum stays below
32767 and indexes the code map directly.
"""
import gzip
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'deffile'))
import lines  # noqa: E402

FONT_PATH = '/usr/share/consolefonts/Uni2-VGA8.psf.gz'
SIZE = 16
PAPER, INK = '.', ' '          # pattern row characters: '.' is a 1 dot, ' ' a 0 dot
DIRS = 'NESW'
WEIGHT = {'N': 1, 'S': 4, 'E': 16, 'W': 48}
CODES_PER_CHAR = 144


# ---- bitmaps: 16 rows of 16 ink flags, row 0 at the top --------------------------

def blank():
    return [[0] * SIZE for _ in range(SIZE)]


def fill(g, cols, rows, value=1):
    for y in range(rows[0], rows[1] + 1):
        for x in range(cols[0], cols[1] + 1):
            g[y][x] = value
    return g


def union(*grids):
    g = blank()
    for h in grids:
        for y in range(SIZE):
            for x in range(SIZE):
                g[y][x] |= h[y][x]
    return g


def freeze(g):
    return tuple(tuple(row) for row in g)


def from_narrow(hex_rows):
    """glyphfont's 8-dot rows, 16 of them: each dot becomes two dots side by side."""
    g = blank()
    for y, byte in enumerate(int(b, 16) for b in hex_rows.split()):
        for x in range(8):
            if byte >> (7 - x) & 1:
                g[y][2 * x] = g[y][2 * x + 1] = 1
    return g


def from_font8(rows8):
    """An 8x8 font glyph with every dot doubled both ways."""
    g = blank()
    for y, byte in enumerate(rows8):
        for x in range(8):
            if byte >> (7 - x) & 1:
                fill(g, (2 * x, 2 * x + 1), (2 * y, 2 * y + 1))
    return g


def mirror(g):
    return [list(reversed(row)) for row in g]


def transpose(g):
    return [[g[x][y] for x in range(SIZE)] for y in range(SIZE)]


def flip(g):
    return [list(row) for row in reversed(g)]


# ---- strokes -----------------------------------------------------------------------
# A single horizontal line fills rows 7-8, a single vertical line columns 6-9 (the
# 8x8 screen font's one-dot rows and two-dot columns, doubled). Double lines are two
# rails: rows 5-6 and 9-10, columns 3-6 and 9-12, with the single line's place between
# them left open.

def box(n, e, s, w):
    """A box-drawing character from its arms (0 none, 1 single, 2 double), square
    corners. Double arms are drawn as one thick band minus the open middle, so that
    their rails turn corners and stop at each other; single arms are drawn last and
    cross the open middle of a double line that they end on."""
    g = blank()
    # The rows that the horizontal arms cover and the columns of the vertical ones: an
    # arm of the other axis runs across them to their far side.
    rows_h = (5, 10) if 2 in (e, w) else (7, 8)
    cols_v = (3, 12) if 2 in (n, s) else (6, 9)
    if n == 2:
        fill(g, (3, 12), (0, rows_h[1]))
    if s == 2:
        fill(g, (3, 12), (rows_h[0], 15))
    if e == 2:
        fill(g, (cols_v[0], 15), (5, 10))
    if w == 2:
        fill(g, (0, cols_v[1]), (5, 10))
    if n == 2:
        fill(g, (7, 8), (0, 8), 0)
    if s == 2:
        fill(g, (7, 8), (7, 15), 0)
    if e == 2:
        fill(g, (7, 15), (7, 8), 0)
    if w == 2:
        fill(g, (0, 8), (7, 8), 0)
    through_h = e == 2 and w == 2
    through_v = n == 2 and s == 2
    if n == 1:
        fill(g, (6, 9), (0, rows_h[0] + 1 if through_h else rows_h[1]))
    if s == 1:
        fill(g, (6, 9), (rows_h[1] - 1 if through_h else rows_h[0], 15))
    if e == 1:
        fill(g, (cols_v[1] - 3 if through_v else cols_v[0], 15), (7, 8))
    if w == 1:
        fill(g, (0, cols_v[0] + 3 if through_v else cols_v[1]), (7, 8))
    return g


def head_east(base=5):
    """A filled arrowhead pointing east, tip at the right edge on the line's rows; its
    half-height grows by one row every two columns back to the base column (6 rows at
    column 5: rows 2 to 13)."""
    g = blank()
    for x in range(base, SIZE):
        h = 1 + (SIZE - 1 - x) // 2
        fill(g, (x, x), (8 - h, 7 + h))
    return g


def arrow_east():
    return union(fill(blank(), (0, 4), (7, 8)), head_east())


def arrow_south():
    # The transposed head is 4 dots wide where it meets the 4-dot vertical line.
    return union(fill(blank(), (6, 9), (0, 4)), transpose(head_east()))


def triangle_east():
    """A filled triangle with its base on the west edge, where a line meets it."""
    g = blank()
    for x in range(0, 13):
        h = 7 - x // 2
        fill(g, (x, x), (8 - h, 7 + h))
    return g


def double_arrow():
    g = fill(blank(), (4, 11), (7, 8))
    for x in range(11, SIZE):
        h = 1 + (SIZE - 1 - x)
        fill(g, (x, x), (8 - h, 7 + h))
        fill(g, (SIZE - 1 - x, SIZE - 1 - x), (8 - h, 7 + h))
    return g


PIECES = {name: from_narrow(lines.NARROW_16[name]) for name in ('NW', 'NE', 'SW', 'SE')}


# ---- the font ----------------------------------------------------------------------

def load_psf(path):
    """A PSF1 or PSF2 console font with a Unicode table: {character: 8x8 rows}."""
    data = gzip.open(path).read() if path.endswith('.gz') else open(path, 'rb').read()
    if data[:2] == b'\x36\x04':
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        start, size = 4, height
        table, unit = data[start + count * size:], 2
        if not mode & 2:
            raise SystemExit('font has no Unicode table: ' + path)
    elif data[:4] == b'\x72\xb5\x4a\x86':
        start, flags, count, size, height, width = struct.unpack('<6I', data[8:32])
        table, unit = data[start + count * size:], 0
        if width != 8 or not flags & 1:
            raise SystemExit('need an 8-dot font with a Unicode table: ' + path)
    else:
        raise SystemExit('not a PSF font: ' + path)
    if height != 8:
        raise SystemExit('need an 8-row font: ' + path)
    glyphs = [data[start + i * size:start + (i + 1) * size] for i in range(count)]
    chars = {}
    index = i = 0
    if unit == 2:
        while i + 1 < len(table) and index < count:
            value, = struct.unpack('<H', table[i:i + 2])
            i += 2
            if value == 0xFFFF:
                index += 1
            elif value != 0xFFFE:
                chars.setdefault(chr(value), glyphs[index])
    else:
        for entry in table.split(b'\xff')[:count]:
            for ch in entry.split(b'\xfe')[0].decode('utf-8', 'replace'):
                chars.setdefault(ch, glyphs[index])
            index += 1
    return chars


# ---- characters ---------------------------------------------------------------------

def joined(own, theirs):
    """Two neighbours join across their edge when both can and one of them reaches,
    or when both are slash ends (3, only above and below)."""
    return own >= 1 and theirs >= 1 and (2 in (own, theirs) or own == theirs == 3)


class Behaviour:
    """How one character draws: its states toward the four neighbours and its
    picture for every set of joined sides."""

    def __init__(self, states, draw):
        self.states = dict(zip(DIRS, states))
        self.draw = draw          # frozenset of joined directions -> bitmap

    def picture(self, digits):
        sides = frozenset(d for d in DIRS if joined(self.states[d], digits[d]))
        return self.draw(sides)


def fixed(g, states=(0, 0, 0, 0)):
    frozen = freeze(g)
    return Behaviour(states, lambda sides: frozen)


def corner_slash():
    """'/' from corner to corner, four dots wide like the vertical line: diagonal
    neighbours touch at their common corner."""
    g = blank()
    for y in range(SIZE):
        fill(g, (max(0, 14 - y), min(15, 17 - y)), (y, y))
    return g


def dynamic(kind, states, font, style):
    def hyphen(sides):
        g = fill(blank(), (0 if 'W' in sides else 2, 15 if 'E' in sides else 13), (7, 8))
        return stubs(g, sides, 'NS')

    def stubs(g, sides, which):
        return union(g, box(*(1 if d in sides and d in which else 0 for d in DIRS)))

    def plus(sides):
        if not sides:
            return from_font8(font['+'])
        return box(*(1 if d in sides else 0 for d in DIRS))

    corner = corner_slash()

    def slash(first, second):
        (piece_a, ends_a), (piece_b, ends_b) = first, second

        def draw(sides):
            a = bool(sides & set(ends_a))
            b = bool(sides & set(ends_b))
            if not a and not b:
                if style == 'square':
                    return corner if piece_a == 'NW' else mirror(corner)
                a = b = True
            return union(*([PIECES[piece_a]] if a else []), *([PIECES[piece_b]] if b else []))
        return draw

    def arrow(back, shape, char):
        return lambda sides: shape if back in sides else from_font8(font[char])

    draws = {
        'hyphen': hyphen,
        'hline': lambda sides: stubs(box(0, 1, 0, 1), sides, 'NS'),
        'vline': lambda sides: stubs(box(1, 0, 1, 0), sides, 'EW'),
        'plus': plus,
        'slash': slash(('NW', 'NW'), ('SE', 'ES')),
        'backslash': slash(('NE', 'NE'), ('SW', 'SW')),
        'arrowE': arrow('W', arrow_east(), '>'),
        'arrowW': arrow('E', mirror(arrow_east()), '<'),
        'arrowS': arrow('N', arrow_south(), 'v'),
        'arrowN': arrow('S', flip(arrow_south()), '^'),
    }
    cache = {}

    def draw(sides):
        if sides not in cache:
            cache[sides] = freeze(draws[kind](sides))
        return cache[sides]
    return Behaviour(states, draw)


def character_table(style, font):
    """{code page 437 code: Behaviour} for every character the file draws."""
    table = {}
    for code in range(33, 127):
        table[code] = fixed(from_font8(font[chr(code)]))
    for code, char in lines.FONT_EXTRAS.items():
        table[code] = fixed(from_font8(font[char]))
    for code, arms in lines.BOX_ARMS.items():
        states = tuple(2 if a else 0 for a in arms)
        if style == 'diagonal' and code in lines.DIAGONAL_BOX:
            g = union(*(PIECES[p] for p in lines.DIAGONAL_BOX[code]))
        else:
            g = box(*arms)
        table[code] = fixed(g, states)
    for code in (0xE9, 0xF0, 0xDB):
        table[code] = fixed(from_narrow(lines.NARROW_16[code]),
                            lines.SYMBOL_STATES.get(code, (0, 0, 0, 0)))
    symbols = {
        0x10: triangle_east(), 0x11: mirror(triangle_east()),
        0x1F: transpose(triangle_east()), 0x1E: flip(transpose(triangle_east())),
        0x1A: arrow_east(), 0x1B: mirror(arrow_east()),
        0x19: arrow_south(), 0x18: flip(arrow_south()), 0x1D: double_arrow(),
    }
    for code, g in symbols.items():
        table[code] = fixed(g, lines.SYMBOL_STATES[code])
    for code, (kind, states) in lines.DYNAMIC.items():
        table[code] = dynamic(kind, states, font, style)
    return table


def digit_combinations():
    """Every (N, E, S, W) digit set in the order of the codes they give: N fastest."""
    for value in range(CODES_PER_CHAR):
        yield value, {'N': value % 4, 'S': value // 4 % 4, 'E': value // 16 % 3,
                      'W': value // 48 % 3}


# ---- writing the file ---------------------------------------------------------------

HEADER = """\
; {name}: {title}
; Written by tools/make_deffile.py from the 8x8 console font Uni2-VGA8 and the line
; tables in tools/deffile/lines.py; edit those and run the generator, not this file.
;
; Letter shapes: Uni2-VGA8.psf.gz of Debian's console-setup-linux, every dot doubled.
; Its package states: "All console fonts are public domain by nature."
;
; One character is one cell of 16 by 16 dots; pitch 1 by 1, so the picture is square.
; Pattern rows: '.' is a 1 dot (white paper) and a blank a 0 dot (black ink), so the
; picture is black on white; the /i option turns it white on black like the screen.
;
; Codes. A character that joins lines stamps its own code in its cell and one digit
; into each of its four neighbours: its state toward that neighbour, 0 never joins,
; 1 takes a branch, 2 reaches the edge, 3 a slash's end at the top or bottom edge.
; A cell's sum is therefore
;     144 k + N + 4 S + 16 E + 48 W
; with k the character's number below and N, S, E, W the digits from the neighbour
; on each side. Two cells join across their edge when both digits are 1 or more and
; one is 2, or both are 3. Worked value: in "+-" above "|", the '+' (k {plus_k}) gets
; E = 2 from '-' and S = 2 from '|': 144 * {plus_k} + 32 + 8 = {plus_sum}, which draws
; a square corner with arms east and south.
; Each code list below maps the sums of one picture; codes that no list maps draw
; set 0, the empty cell.
"""

TITLES = {
    'diagonal': 'the default definition file of txt2pcx, line corners as glyphfont shows them',
    'square': 'definition file of txt2pcx with square corners and straight tees',
}


def describe(code):
    if 33 <= code < 127:
        return "'%s'" % chr(code)
    return '0x%02X' % code


def glyph_record(code, k, behaviour):
    own = CODES_PER_CHAR * k
    if 33 <= code < 127:
        head = '"%s"' % chr(code)
    else:
        head = '#%d' % code
    s = behaviour.states
    if not any(s.values()):
        return '%s 0 0 0 0  %d' % (head, own)
    # 3 by 3 block, row-major from the north-west corner; the corners stay 0.
    cells = [0, WEIGHT['S'] * s['N'], 0,
             WEIGHT['E'] * s['W'], own, WEIGHT['W'] * s['E'],
             0, WEIGHT['N'] * s['S'], 0]
    return '%s -1 1 -1 1  %s' % (head, ' '.join(str(c) for c in cells))


def code_list(codes):
    """Ascending codes as a list of entries: runs become "first -last"."""
    entries = []
    i = 0
    while i < len(codes):
        j = i
        while j + 1 < len(codes) and codes[j + 1] == codes[j] + 1:
            j += 1
        entries.append(str(codes[i]))
        if j > i:
            entries.append(str(-codes[j]))
        i = j + 1
    return entries


def build(style, font):
    table = character_table(style, font)
    # Characters that behave alike share a number; numbering follows the codes.
    numbers, behaviour_of, char_numbers = {}, {}, {}
    for code in sorted(table):
        b = table[code]
        signature = (tuple(b.states.values()),
                     tuple(b.picture(d) for _, d in digit_combinations()))
        if signature not in numbers:
            numbers[signature] = len(numbers) + 1
            behaviour_of[numbers[signature]] = b
        char_numbers[code] = numbers[signature]
    assert len(numbers) * CODES_PER_CHAR + CODES_PER_CHAR - 1 <= 32766
    sets = {freeze(blank()): []}
    for k in sorted(behaviour_of):
        for value, digits in digit_combinations():
            picture = behaviour_of[k].picture(digits)
            sets.setdefault(picture, []).append(CODES_PER_CHAR * k + value)
    return table, char_numbers, sets


def render_file(style, font, name):
    table, char_numbers, sets = build(style, font)
    plus_k = char_numbers[ord('+')]
    out = [HEADER.format(name=name, title=TITLES[style], plus_k=plus_k,
                         plus_sum=CODES_PER_CHAR * plus_k + 16 * 2 + 4 * 2)]
    out.append('% 1 1\n')
    out.append(';\n; Glyphs: the character, its bounds (west, east, north, south) and codes.\n')
    for code in sorted(table):
        out.append('%s  ; k %d %s\n' % (glyph_record(code, char_numbers[code], table[code]),
                                       char_numbers[code], describe(code)))
    owners = {}
    for code, k in char_numbers.items():
        owners.setdefault(k, []).append(describe(code))
    out.append(';\n; Pattern sets, 16 rows of 16 dots each, and the sums that draw them.\n')
    for number, (picture, codes) in enumerate(sets.items()):
        if codes:
            ks = sorted({c // CODES_PER_CHAR for c in codes})
            label = ', '.join(' '.join(owners[k]) for k in ks)
        else:
            label = 'the empty cell'
        out.append('; set %d: %s\n' % (number, label))
        for row in picture:
            out.append("'%s'\n" % ''.join(INK if dot else PAPER for dot in row))
        entries = code_list(codes) + ['0']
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


OUTPUTS = (('txt2pcx.def', 'diagonal'), ('square.def', 'square'))


# ---- reading a file back (the loader's rules, for the checks and previews) ---------

class Parsed:
    def __init__(self):
        self.glyphs = {}
        self.sets = []
        self.code_map = [0] * 32767
        self.pitch = (1, 1)
        self.extent = [0, 0, 0, 0]
        self.dot_width = 0


def parse(data):
    """A small reading of the definition file format: enough to check what the
    generator wrote (it writes no malformed numbers, so errors are assertions)."""
    p = Parsed()
    pos = 0
    n = len(data)

    def number():
        nonlocal pos
        while pos < n and data[pos] <= 32:
            pos += 1
        start = pos
        while pos < n and data[pos] > 32:
            pos += 1
        word = data[start:pos].decode('ascii')
        value = int(word[1:], 16) if word.startswith('$') else int(word)
        return value

    pending = []
    range_start = 0
    while pos < n:
        c = data[pos]
        pos += 1
        if c == 59:                                   # ;
            while pos < n and data[pos] != 13:
                pos += 1
        elif c == 37:                                 # %
            p.pitch = (number(), number())
        elif c in (35, 34):                           # # or "
            if c == 35:
                char = number()
            else:
                char = data[pos]
                pos += 2
            bounds = [number() for _ in range(4)]
            assert all(-90 <= b <= 90 for b in bounds), bounds
            x0, x1, y0, y1 = bounds
            p.extent = [min(p.extent[0], x0), max(p.extent[1], x1),
                        min(p.extent[2], y0), max(p.extent[3], y1)]
            count = (x1 - x0 + 1) * (y1 - y0 + 1)
            cells = [number() for _ in range(count)]
            assert all(0 <= v <= 65535 for v in cells)
            p.glyphs[char] = (bounds, cells)
        elif c == 39:                                 # '
            row = []
            while pos < n and data[pos] != 39 and data[pos] >= 32:
                row.append(0 if data[pos] == 32 else 1)
                pos += 1
            pos += 1
            p.dot_width = max(p.dot_width, len(row))
            pending.append(row)
        elif c == 62:                                 # >
            assert len(pending) <= 31, 'set of %d rows' % len(pending)
            number_of_set = len(p.sets)
            assert number_of_set < 16383
            p.sets.append(pending)
            pending = []
            while True:
                e = number()
                assert -32766 <= e <= 32766
                if e == 0:
                    break
                if e > 0:
                    range_start = e
                    p.code_map[e] = number_of_set
                else:
                    for k in range(range_start, -e + 1):
                        p.code_map[k] = number_of_set
                    if range_start <= -e:
                        range_start = -e
    return p


def render_cells(p, text_lines):
    """Cell sums of a text as txt2pcx stamps them: {(row, column): sum mod 65536}."""
    sums = {}
    for y, line in enumerate(text_lines):
        for x, char in enumerate(line):
            if char not in p.glyphs:
                continue
            (x0, x1, y0, y1), cells = p.glyphs[char]
            k = 0
            for gy in range(y0, y1 + 1):
                for gx in range(x0, x1 + 1):
                    key = (y + gy, x + gx)
                    sums[key] = (sums.get(key, 0) + cells[k]) % 65536
                    k += 1
    return sums


def picture_of(p, sums, key):
    index = sums.get(key, 0) % 32768
    return p.sets[p.code_map[index] if index < 32767 else 0]


def check(path):
    data = open(path, 'rb').read()
    assert b'\n' not in data.replace(b'\r\n', b''), 'line ends must be CR LF'
    p = parse(data)
    assert p.pitch == (1, 1) and p.dot_width == SIZE
    for rows in p.sets:
        assert len(rows) == SIZE and all(len(r) == SIZE for r in rows)
    assert not any(p.sets[0][y][x] == 0 for y in range(SIZE) for x in range(SIZE)), \
        'set 0 must be the empty cell'
    problems = []
    for char, (bounds, cells) in p.glyphs.items():
        own = cells[len(cells) // 2]
        assert own % CODES_PER_CHAR == 0 and 0 < own <= 32766 - (CODES_PER_CHAR - 1)
        for value in range(CODES_PER_CHAR):
            if p.code_map[own + value] == 0:
                problems.append('%s: sum %d draws nothing' % (describe(char), own + value))
    # Every line character must join both its neighbours along its own axis.
    for text in (b'---', b'\xc4\xc4\xc4'):
        sums = render_cells(p, [text])
        middle = picture_of(p, sums, (0, 1))
        if middle[7][0] or middle[7][15]:
            problems.append('%r does not reach both edges' % text)
    print('%s: %d glyphs, %d sets, extent %s, %d codes mapped%s' % (
        path, len(p.glyphs), len(p.sets), p.extent,
        sum(1 for s in p.code_map if s), '' if not problems else '; PROBLEMS:'))
    for line in problems[:20]:
        print('  ' + line)
    return not problems


def preview(def_path, text_path, out_path):
    """Writes a PBM (P4) picture of the text: 1 bits are black in PBM, so a 0 dot
    of the file (ink) is written as 1."""
    p = parse(open(def_path, 'rb').read())
    raw = open(text_path, 'rb').read().split(b'\x1a')[0]
    text_lines = raw.replace(b'\r\n', b'\r').split(b'\r')
    if text_lines and text_lines[-1] == b'':
        text_lines.pop()
    sums = render_cells(p, text_lines)
    x0, x1, y0, y1 = p.extent
    width = max(len(line) for line in text_lines) + x1 - x0
    height = len(text_lines) + y1 - y0
    out = bytearray(b'P4\n%d %d\n' % (width * SIZE, height * SIZE))
    for cy in range(height):
        for dy in range(SIZE):
            bits = []
            for cx in range(width):
                bits += [1 - d for d in picture_of(p, sums, (cy + y0, cx + x0))[dy]]
            for i in range(0, len(bits), 8):
                out.append(int(''.join(map(str, bits[i:i + 8])).ljust(8, '0'), 2))
    open(out_path, 'wb').write(out)


def main(argv):
    if len(argv) >= 2 and argv[0] == '--check':
        return 0 if all([check(path) for path in argv[1:]]) else 1
    if len(argv) == 4 and argv[0] == '--preview':
        preview(*argv[1:])
        return 0
    if len(argv) != 1 or argv[0].startswith('-'):
        print(__doc__.split('\n\n')[1])
        return 2
    font = load_psf(FONT_PATH)
    os.makedirs(argv[0], exist_ok=True)
    for name, style in OUTPUTS:
        with open(os.path.join(argv[0], name), 'wb') as f:
            f.write(render_file(style, font, name))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
