# The line characters of the shipped definition files and how they join: the readable
# source that tools/make_deffile.py turns into pattern sets and code lists.
#
# Every character that takes part in joins has a state toward each of its four
# neighbours (north, east, south, west):
#   0  none: it never joins that side (letters, and most sides of an arrowhead);
#   1  takes a branch: a line along the other axis may join it there ('-' above or
#      below, '|' left or right, '+' on every side, the back of an arrowhead);
#   2  reaches: its stroke ends at the middle of that cell edge;
#   3  a slash's end at the top or bottom edge middle (only north and south).
# Two neighbours are joined across their common edge when both states are 1 or more
# and at least one of them is 2, or both are 3. So "--" joins (2, 2), "-|" joins
# (2, 1), "||" side by side does not (1, 1), nor do two rows of dashes (1, 1), nor
# "++" (1, 1); a slash joins a bar or a slash above or below it (3, 2 and 3, 3) but
# not a dash (3, 1), so "n/a" written on a table border stays text.

# Single-line box characters of code page 437 as arms (north, east, south, west):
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
# hyphen: '-' joins along its row; a free end stops where a hyphen stops.
# hline, vline: '─' and '│' (and '|') run to both edges and grow a branch toward a
#   joined line of the other axis: the tee or cross that the picture needs.
# plus: '+' draws only the arms toward joined neighbours; alone it is a plus sign.
# slash, backslash: two diagonal strokes, each between two edge middles; a stroke is
#   drawn when one of its ends is joined; a slash with no joined side keeps both.
# arrow E/W/N/S: an arrowhead on a line that arrives from behind it; otherwise the
#   ordinary character.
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
}

# The corners and tees that the screen font of glyphfont draws as diagonal strokes
# between edge middles, as unions of its four diagonal pieces. The default file uses
# these; the square-corner file draws them from BOX_ARMS like the other box characters.
DIAGONAL_BOX = {
    0xB4: ('NW', 'SW'), 0xBF: ('SW',), 0xC0: ('NE',), 0xC1: ('NW', 'NE'),
    0xC2: ('SW', 'SE'), 0xC3: ('NE', 'SE'), 0xD9: ('NW',), 0xDA: ('SE',),
}

# The diagonal pieces and the two node symbols in glyphfont's own 8-dot by 16-row form
# (bit 7 leftmost); every column is doubled to make the 16 by 16 cell.
NARROW_16 = {
    'NW':  '18 30 30 60 60 C0 C0 80 80 00 00 00 00 00 00 00',
    'NE':  '18 0C 0C 06 06 03 03 01 01 00 00 00 00 00 00 00',
    'SW':  '00 00 00 00 00 00 00 80 80 C0 C0 60 60 30 30 18',
    'SE':  '00 00 00 00 00 00 00 01 01 03 03 06 06 0C 0C 18',
    0xE9:  '3C 3C 7E 7E E7 E7 C3 C3 C3 C3 E7 E7 7E 7E 3C 3C',
    0xF0:  'FF FF FF FF E7 E7 C3 C3 C3 C3 E7 E7 FF FF FF FF',
    0xDB:  'FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF',
}

# Fixed symbols that lines may end on: states (N, E, S, W).
SYMBOL_STATES = {
    0xE9: (2, 2, 2, 2), 0xF0: (2, 2, 2, 2),        # ring and square with a hole: nodes
    0x10: (0, 0, 0, 2), 0x11: (0, 2, 0, 0),        # triangles: a line meets the base
    0x1E: (0, 0, 2, 0), 0x1F: (2, 0, 0, 0),
    0x1A: (0, 0, 0, 2), 0x1B: (0, 2, 0, 0),        # arrows: a line meets the tail
    0x18: (0, 0, 2, 0), 0x19: (2, 0, 0, 0),
    0x1D: (0, 2, 0, 2),
}

# Code page 437 characters taken from the bitmap font besides printable ASCII, with
# the Unicode character the font stores them under.
FONT_EXTRAS = {
    0xB0: '\u2591', 0xB1: '\u2592', 0xB2: '\u2593',
    0xDC: '\u2584', 0xDD: '\u258C', 0xDE: '\u2590', 0xDF: '\u2580',
    0x1C: '\u221F',
}
