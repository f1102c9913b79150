#!/usr/bin/python3
# Writes the committed seed corpus of the fuzz targets (fuzz/corpus/<target>/). Run it
# again after changing the seeds below; the fuzz stage only reads the folders.
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

NUMBERS = [b"+5 007 $1F $1f -$10 -0 2147483647 $FFFFFFFF",
           b"12abc 1.5 7; 0x1F + - $ $G --5 2147483648 -2147483648 $100000000",
           b"0" * 39 + b"1 \t1\t2\x0c3\r\n4\x1a 5", b"12 x", b"5"]

WORKED = (b"; demo font\r\n% 2 1\r\n#45 -1 1 0 0  1 1 1\r\n#124 0 0 -1 1\r\n2 2 2\r\n"
          b"'   '\r\n'   '\r\n> 0\r\n'***'\r\n> 1 -4 0\r\n' * '\r\n'*'\r\n> 2 0\r\n")
LITERAL = (b"% 1 1\r\n'  '\r\n'  '\r\n> 0\r\n\"/\" 0 0 0 0 1\r\n\"\\\" 0 0 0 0 2\r\n"
           b"' *'\r\n'* '\r\n> 1 0\r\n'* '\r\n' *'\r\n> 2 0\r\n'**'\r\n'**'\r\n> 3 -3 0\r\n")
HEX = b"#$41 0 0 0 0 $FFFF\r\n'*'\r\n> 1 -32766 0\r\n'\xb0\xdb '\r\n> $FFFF 0\r\n"
OVERLAP = (b"% 1 1\r\n#45 -1 1 0 0 1 1 1\r\n#124 0 0 -1 1 2 2 2\r\n#43 -1 1 -1 1 0 2 0 1 3 1 0 2 0\r\n"
           b"'    '\r\n'    '\r\n'    '\r\n> 0\r\n'    '\r\n'****'\r\n'    '\r\n> 1 0\r\n"
           b"' *  '\r\n' *  '\r\n' *  '\r\n> 2 4 0\r\n' *  '\r\n'****'\r\n' *  '\r\n> 3 -32766 0\r\n")
ODD = b"% 0 3\r\n#65 -2 2 -1 1 " + b"1 " * 15 + b"\r\n'*****'\r\n'* * *'\r\n> 0 1 0\r\n'\t'\r\n>\r\n"
# 8-dot cells take the packer's whole-byte path; sets of 1, 3 and 2 rows.
EIGHT = (b"'        '\r\n'        '\r\n'        '\r\n> 0\r\n#35 0 0 0 0 1\r\n#45 -1 1 0 0 2 2 2\r\n"
         b"#124 0 0 -1 1 3 3 3\r\n'********'\r\n> 1 0\r\n' * * * *'\r\n'********'\r\n'*      *'\r\n> 2 0\r\n"
         b"'   **   '\r\n'   **   '\r\n> 3 5 -6 0\r\n")
DEFS = [WORKED, LITERAL, HEX, OVERLAP, ODD, EIGHT, b"'*'\r\n", b"", b"#1 -3 -5 -2 -4 1 2 3 4 5 6\r\n'*'\r\n> 0"]

TEXTS = [b"-|-\r\n|+|\r\n-|-\r\n", b"#" * 70 + b" " * 64 + b"-|" * 40 + b"\r\n" + b"|" * 200, b"--\r\n||\r\n", b"A", b"AAAA\rA\r\nA\n\x1aBB",
         b"/\\/\\\r\n\\/\\/", b"", b"+-+-+\r\n\r\n\r\n| |", b"\t\x00\xff+\r\n"]
# The newer readings: UTF-8 (box drawing, marks, wide and format characters, a BOM, a
# character cut short), LF line ends, tabs to stops.
TEXTS += ["┌─┬─┐\n│é│中│\n╰─┴─╯\n".encode(), "\ufeffa\tb e\u0301\u0323 😀（\r\n\t○→\u200b\n".encode(),
          b"\xda\xc4\xbf\n\xb3\t\xb3\n\xc0\xc4\xd9", b"-\xe2\x94\x80|\xe2\x94", b"a\nb\r\nc\rd\n\x1a\xff\n"]
# The worked example with LF line ends.
LF_WORKED = WORKED.replace(b"\r\n", b"\n")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    for i, text in enumerate(NUMBERS):
        for size in (0, 2, 15):  # buffers of 1, 3 and 16 bytes
            write("read_number", f"numbers{i}-buffer{size + 1}", bytes([size]) + text)
    for i, definition in enumerate(DEFS):
        for invert in (0, 1):
            write("cell_font", f"def{i}-invert{invert}", bytes([invert]) + definition)
    for i, definition in enumerate(DEFS[:6]):
        for j, text in enumerate(TEXTS):
            if (i + j) % 2 == 0 or j == 0:
                # Byte 0: bit 0 inverts, bit 1 writes a PNG picture as well, bit 2 an SVG.
                write("pipeline", f"def{i}-text{j}",
                      bytes([(i & 1) | (j & 2) | (4 if j % 3 == 1 else 0)])
                      + struct.pack("<H", len(definition)) + definition + text)
    for invert in (0, 1):
        write("cell_font", f"deflf-invert{invert}", bytes([invert]) + LF_WORKED)
    for j, text in enumerate(TEXTS):
        write("pipeline", f"deflf-text{j}", bytes([j & 1]) + struct.pack("<H", len(LF_WORKED)) + LF_WORKED + text)


if __name__ == "__main__":
    main()
