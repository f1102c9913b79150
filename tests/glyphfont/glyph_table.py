"""The sixteen replacement glyphs (code, 16 stored rows), written out for the tests
on emulated machines, and their reduction to 8 rows: stored rows 2, 4, ..., 16."""

GLYPHS = [
    (0x2F, "18 30 30 60 60 C0 C0 81 81 03 03 06 06 0C 0C 18"),
    (0xE9, "3C 3C 7E 7E E7 E7 C3 C3 C3 C3 E7 E7 7E 7E 3C 3C"),
    (0xF0, "FF FF FF FF E7 E7 C3 C3 C3 C3 E7 E7 FF FF FF FF"),
    (0x5C, "18 0C 0C 06 06 03 03 81 81 C0 C0 60 60 30 30 18"),
    (0xB3, "18 18 18 18 18 18 18 18 18 18 18 18 18 18 18 18"),
    (0xB4, "18 30 30 60 60 C0 C0 80 80 C0 C0 60 60 30 30 18"),
    (0xBF, "00 00 00 00 00 00 00 80 80 C0 C0 60 60 30 30 18"),
    (0xC0, "18 0C 0C 06 06 03 03 01 01 00 00 00 00 00 00 00"),
    (0xC1, "18 3C 3C 66 66 C3 C3 81 81 00 00 00 00 00 00 00"),
    (0xC2, "00 00 00 00 00 00 00 81 81 C3 C3 66 66 3C 3C 18"),
    (0xC3, "18 0C 0C 06 06 03 03 01 01 03 03 06 06 0C 0C 18"),
    (0xC4, "00 00 00 00 00 00 00 FF FF 00 00 00 00 00 00 00"),
    (0xC5, "18 18 18 18 18 18 18 FF FF 18 18 18 18 18 18 18"),
    (0xD9, "18 30 30 60 60 C0 C0 80 80 00 00 00 00 00 00 00"),
    (0xDA, "00 00 00 00 00 00 00 01 01 03 03 06 06 0C 0C 18"),
    (0xDB, "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"),
]


def reduced(rows_text):
    rows = bytes.fromhex(rows_text)
    return rows[1::2]


REDUCED = {code: reduced(rows) for code, rows in GLYPHS}

# The worked examples: a mistake in the table above would show here.
assert REDUCED[0x2F] == bytes.fromhex("30 60 C0 81 03 06 0C 18")
assert REDUCED[0xB4] == bytes.fromhex("30 60 C0 80 C0 60 30 18")
