#!/usr/bin/python3
# Makes the benchmark inputs from the 8x8 console font Uni2-VGA8: the definition file
# (8x8 dots per character), a BDF font for pbmtext, a raw glyph table for the proxy,
# and the three workloads of tiled diagram text in code page 437.
#
#   make_workloads.py OUTDIR [--font PATH.psf.gz] [--only a,b,c]
#
# Workloads (characters): a 100 x 60, b 2000 x 4000, c 8000 x 8000. The txt2pcx text
# ends its lines with CR LF; pbmtext gets the same bytes with LF line ends. Every line
# has exactly the workload's width, so every tool makes an image of the same size.
import argparse
import gzip
import os
import struct
import sys

DEFAULT_FONT = "/usr/share/consolefonts/Uni2-VGA8.psf.gz"

WORKLOADS = {"a": (100, 60), "b": (2000, 4000), "c": (8000, 8000)}

# Code page 437 bytes 1..31 and 127 are pictures on the PC screen; Python's cp437 codec
# maps them to control characters, so they are listed here.
LOW_PICTURES = ("\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
                "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
                "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")


# Pictures that the font holds under a neighbouring code point.
FALLBACKS = {0x25BA: 0x25B6, 0x25C4: 0x25C0}


def cp437_to_unicode(code):
    if code == 0:
        return None
    if code < 32:
        return ord(LOW_PICTURES[code - 1])
    if code == 127:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


def read_psf(path):
    """Returns (height, glyph bitmaps as lists of row bytes, {code point: glyph index})."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:2] == b"\x36\x04":  # PSF1: magic, mode, charsize
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, row_bytes, offset, has_table = 8, 1, 4, bool(mode & 2)
        unit, separator, terminator = 2, 0xFFFE, 0xFFFF
    elif data[:4] == b"\x72\xb5\x4a\x86":  # PSF2: 8 little-endian 32-bit fields
        _, _, offset, flags, count, size, height, width = struct.unpack_from("<8I", data)
        row_bytes = (width + 7) // 8
        has_table, unit = bool(flags & 1), 0
    else:
        sys.exit(f"{path}: not a PSF font")
    if width != 8 or height != 8:
        sys.exit(f"{path}: the glyphs are {width}x{height}, not 8x8")
    size = height * row_bytes
    glyphs = [list(data[offset + i * size: offset + (i + 1) * size]) for i in range(count)]
    table = {}
    if has_table:
        pos = offset + count * size
        if unit == 2:
            for index in range(count):
                in_sequence = False
                while True:
                    (value,) = struct.unpack_from("<H", data, pos)
                    pos += 2
                    if value == terminator:
                        break
                    if value == separator:
                        in_sequence = True  # combining sequences are not single characters
                    elif not in_sequence:
                        table.setdefault(value, index)
        else:  # PSF2 table: UTF-8, 0xFE starts sequences, 0xFF ends a glyph's entry
            for index in range(count):
                end = data.index(b"\xff", pos)
                entry = data[pos:end].split(b"\xfe")[0]
                for char in entry.decode("utf-8"):
                    table.setdefault(ord(char), index)
                pos = end + 1
    return glyphs, table


def cp437_glyphs(font_path):
    """The 256 glyphs in code page 437 order; a character the font lacks is blank."""
    glyphs, table = read_psf(font_path)
    result, missing = [], []
    for code in range(256):
        point = cp437_to_unicode(code)
        if point not in table and point in FALLBACKS:
            point = FALLBACKS[point]
        if point is None or point not in table:
            if point is not None:
                missing.append(code)
            result.append([0] * 8)
        else:
            result.append(glyphs[table[point]])
    return result, missing


def write_definition_file(path, glyphs, width=8):
    # One cell per character, its code the character code, and one pattern set per code:
    # with no overlaps the cell sum is the code itself. Set 0 is blank: the empty cells.
    # A width other than 8 stretches or squeezes each row: dot x shows the font's dot
    # x * 8 // width, so a box line stays a line at every width.
    lines = [f"; {width}x8 dots per character, from the console font Uni2-VGA8 in code page 437 order",
             "% 1 1"]
    lines += ["'" + " " * width + "'"] * 8 + ["> 0"]
    for code in range(1, 256):
        lines.append(f"#{code} 0 0 0 0 {code}")
        for row in glyphs[code]:
            lines.append("'" + "".join("*" if row & (0x80 >> (x * 8 // width)) else " "
                                       for x in range(width)) + "'")
        lines.append(f"> {code} 0")
    with open(path, "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


# The widths of the cell-width sweep: a definition file each, widths-N.def.
SWEEP_WIDTHS = range(1, 32)


def write_sparse_canvas(directory):
    """A canvas almost all empty: pitches of 255 and cells of one dot, 257 lines of at most
    257 characters, a few hundred of them drawn (one a line, two on the first): a picture
    of 65,281 x 65,281 dots in which all but 257 band rows are untouched."""
    definition = b"; one-dot cells 255 apart\r\n% 255 255\r\n' '\r\n> 0\r\n'*'\r\n> 1 0\r\n#42 0 0 0 0 1\r\n"
    with open(os.path.join(directory, "sparse.def"), "wb") as out:
        out.write(definition)
    lines = [b"*" + b" " * 255 + b"*"] + [b" " * (k * 37 % 257) + b"*" for k in range(1, 257)]
    with open(os.path.join(directory, "sparse.txt"), "wb") as out:
        out.write(b"\r\n".join(lines) + b"\r\n")


def write_bdf(path, glyphs):
    # Every glyph 8x8 with the origin at its bottom left and an advance of 8, so pbmtext
    # lays the characters on an 8x8 grid. ENCODING is the code page 437 byte: pbmtext
    # (without -wchar) looks every input byte up as that encoding.
    out = ["STARTFONT 2.1", "FONT -bench-vga8-medium-r-normal--8-80-75-75-c-80-ibm-437",
           "SIZE 8 75 75", "FONTBOUNDINGBOX 8 8 0 0", "STARTPROPERTIES 2",
           "FONT_ASCENT 8", "FONT_DESCENT 0", "ENDPROPERTIES", "CHARS 255"]
    for code in range(1, 256):
        out += [f"STARTCHAR c{code:02X}", f"ENCODING {code}", "SWIDTH 750 0", "DWIDTH 8 0",
                "BBX 8 8 0 0", "BITMAP"] + [f"{row:02X}" for row in glyphs[code]] + ["ENDCHAR"]
    out.append("ENDFONT")
    with open(path, "w") as bdf:
        bdf.write("\n".join(out) + "\n")


# One tile of diagram, drawn in Unicode and stored in code page 437. Every line has the
# tile's width; the workload repeats the tile across and down and cuts it at its size.
TILE = [
    "┌──────────┐      ┌──────────┐                    ",
    "│ parser   ├─────>│ lexer    │   /\\   data flow   ",
    "└────┬─────┘      └────┬─────┘  /  \\              ",
    "     │                 │       /    \\             ",
    "     v                 v      <──────>            ",
    "┌────┴─────┐      ┌────┴─────┐ \\    /  node 42    ",
    "│ band ring│<─────┤ packer   │  \\  /              ",
    "└──────────┘      └─┬──┬──┬──┘   \\/               ",
    "                    │  │  │                       ",
    " ╔═════╗            └──┼──┘  --> out.pcx          ",
    " ║ def ╟───────────────┘                          ",
    " ╚═════╝   \\ slash / tee ├┤ ┬┴ ┼ ---              ",
    "                                                  ",
    " label: stage 3 of 5  █▓▒░  <==  ^  v  |  #  ■    ",
    "                                                  ",
]


def tile_lines():
    lines = [line.encode("cp437") for line in TILE]
    width = len(lines[0])
    assert all(len(line) == width for line in lines), [len(line) for line in lines]
    assert all(32 <= byte for line in lines for byte in line)
    return lines


def write_workload(path, columns, rows, line_end):
    lines = tile_lines()
    width = len(lines[0])
    across = [(line * (columns // width + 1))[:columns] for line in lines]
    with open(path, "wb") as out:
        block = []
        for row in range(rows):
            block.append(across[row % len(across)])
            if len(block) == 512 or row == rows - 1:
                out.write(line_end.join(block) + line_end)
                block = []


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("outdir")
    parser.add_argument("--font", default=DEFAULT_FONT)
    parser.add_argument("--only", default="a,b,c")
    args = parser.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    glyphs, missing = cp437_glyphs(args.font)
    write_definition_file(os.path.join(args.outdir, "vga8.def"), glyphs)
    write_bdf(os.path.join(args.outdir, "vga8.bdf"), glyphs)
    with open(os.path.join(args.outdir, "vga8.glyphs"), "wb") as raw:  # 256 x 8 row bytes
        raw.write(bytes(byte for glyph in glyphs for byte in glyph))
    for width in SWEEP_WIDTHS:
        write_definition_file(os.path.join(args.outdir, f"widths-{width}.def"), glyphs, width)
    write_sparse_canvas(args.outdir)
    for name in args.only.split(","):
        columns, rows = WORKLOADS[name]
        crlf = os.path.join(args.outdir, f"{name}.txt")
        if not os.path.exists(crlf) or os.path.getsize(crlf) != rows * (columns + 2):
            write_workload(crlf, columns, rows, b"\r\n")
        lf = os.path.join(args.outdir, f"{name}-lf.txt")
        if name != "c" and (not os.path.exists(lf) or os.path.getsize(lf) != rows * (columns + 1)):
            write_workload(lf, columns, rows, b"\n")
    if missing:
        print("characters without a glyph in the font (blank):",
              " ".join(f"{code:#04x}" for code in missing), file=sys.stderr)


if __name__ == "__main__":
    main()
