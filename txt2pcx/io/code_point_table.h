// The characters that a definition file gives a glyph of their own by code point (the
// #U+ records), and the codes the passes draw them by.
//
// A drawn code is what the text reader hands the passes for one column: 0..255 are the
// codes of code page 437 (the glyphTable), 256 and up the glyphs of code points in the
// order the file first gave them (256 + k is pointGlyphs[k]); 256 itself draws nothing
// and stands in the second column of a wide character that has its own glyph.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

using DrawnCode = std::uint32_t;

constexpr DrawnCode firstPointCode = 256;
constexpr DrawnCode nothingDrawn = firstPointCode;
constexpr char32_t lastCodePoint = 0x10FFFF;

// Code point to drawn code, 0 where the file gives none: a page of 256 entries for each
// block of 256 code points that holds a record, page 0 all 0 for every other block. A
// lookup is two table reads; the pages hold the file's records, never the text's. Both
// tables are made by the first set: a file without such records takes no room.
struct CodePointTable {
    std::vector<std::uint16_t> pageOf;
    std::vector<std::array<DrawnCode, 256>> pages;

    bool empty() const { return pageOf.empty(); }
    // Not for an empty table; codePoint is at most lastCodePoint.
    DrawnCode find(char32_t codePoint) const { return pages[pageOf[codePoint >> 8]][codePoint & 0xFFu]; }
    void set(char32_t codePoint, DrawnCode code);
};
