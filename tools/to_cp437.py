#!/usr/bin/python3
"""Converts a UTF-8 text to code page 437 with CR LF line ends, as txt2pcx reads it.

Usage: to_cp437.py IN.utf8.txt OUT.txt

Python's cp437 codec (like iconv) leaves the graphic symbols of codes 1 to 31 and
127 out; this table puts them back, so arrows and triangles can be typed in UTF-8.
"""
import sys

LOW_SYMBOLS = ('\0☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼')
ENCODE = {ch: bytes([code]) for code, ch in enumerate(LOW_SYMBOLS) if code}
ENCODE['⌂'] = b'\x7f'


def to_cp437(text):
    out = bytearray()
    for ch in text.replace('\r\n', '\n'):
        if ch == '\n':
            out += b'\r\n'
        elif ch in ENCODE:
            out += ENCODE[ch]
        else:
            out += ch.encode('cp437')
    return bytes(out)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__.split('\n\n')[1])
    with open(sys.argv[1], encoding='utf-8') as f:
        data = to_cp437(f.read())
    with open(sys.argv[2], 'wb') as f:
        f.write(data)
