"""The sixteen replacement glyphs (code, 16 stored rows) as glyphfont's own table in
glyphfont/screen_glyph.cpp holds them, read from that file for the tests on emulated
machines and of the definition files, and their reduction to 8 rows: stored rows 2, 4,
..., 16."""

import os
import re

TABLE_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "glyphfont",
                            "screen_glyph.cpp")


def read_table(path=TABLE_SOURCE):
    """The entries of ScreenGlyphTable, in order: (code, 16 row bytes)."""
    with open(path, encoding="utf-8") as source:
        text = source.read()
    body = re.search(r"ScreenGlyphTable\[screenGlyphCount\] = \{(.*?)\n\};", text, re.S)
    assert body, f"no ScreenGlyphTable in {path}"
    glyphs = []
    for code, rows in re.findall(r"\{\s*(0x[0-9A-Fa-f]{2})\s*,\s*\{([^}]*)\}\s*\}", body.group(1)):
        row_bytes = bytes(int(row, 16) for row in rows.split(","))
        assert len(row_bytes) == 16, f"glyph {code}: {len(row_bytes)} rows"
        glyphs.append((int(code, 16), row_bytes))
    assert len(glyphs) == 16 and len({code for code, _ in glyphs}) == 16, glyphs
    return glyphs


GLYPHS = read_table()
REDUCED = {code: rows[1::2] for code, rows in GLYPHS}

# The worked examples: a table read wrongly would show here.
assert REDUCED[0x2F] == bytes.fromhex("30 60 C0 81 03 06 0C 18")
assert REDUCED[0xB4] == bytes.fromhex("30 60 C0 80 C0 60 30 18")
