// The sixteen replacement glyphs of the text-mode font and the loader that hands
// them, reduced to eight scan lines, to the video services.
#pragma once

#include <stdint.h>

// One character's replacement shape: a code page 437 character code and 16 row
// bytes, top row first, bit 7 the leftmost dot, a 1 bit a foreground dot.
struct ScreenGlyph {
    uint8_t code;
    uint8_t rows[16];
};

constexpr int screenGlyphCount = 16;

// The glyphs in the order in which they are loaded.
extern const ScreenGlyph ScreenGlyphTable[screenGlyphCount];

// Loads one glyph into the given font block of the character generator: one
// pattern of 16 bytes for the one character glyph.code.
void loadGlyph(uint8_t block, const ScreenGlyph& glyph);

// The whole program: 80-column colour text (mode 3), the ROM 8-by-8 font in block
// 0, then the sixteen glyphs.
void prepareScreen();

// Loads the sixteen glyphs of the table into font block 0, each reduced from its
// 16 stored rows to 8, one call per glyph in table order.
void loadGlyphs();
