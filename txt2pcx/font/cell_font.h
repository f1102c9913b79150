// The cell font: what the definition file says about every character code. Built once
// by loadCellFont, read-only afterwards.
//
// The definition file is a text of records; any other byte between records is skipped.
// Numbers are decimal or, after '$', hexadecimal, ended by a blank or control byte.
//   ;  comment             the rest of the line
//   %  pitch               hPitch vPitch, 0..255 each
//   #  glyph, numbered     code 0..255; xMin xMax yMin yMax, -90..90 each; then the
//                          (xMax - xMin + 1) * (yMax - yMin + 1) cell codes, 0..16777215, row yMin first
//                          The code may be a code point, U+0000..U+10FFFF but no surrogate:
//                          the glyph of that character in a UTF-8 text (U+0000..U+007F are
//                          the codes 0..127).
//   "  glyph, literal      the character itself and one ignored byte, then as for #
//   '  pattern row         dots up to ' or a control byte: a blank is 0, anything else 1
//                          (inverted with /i)
//   >  end of a set        the rows since the last end become the next set; then a code
//                          list ended by 0: n maps code n, -m the codes from the previous entry's up to m
//                          (codes 1..16777215)
//   @  fallback font       the rest of the line names the bitmap font (.hex, or PSF2 with
//                          a Unicode table) of the letters of a UTF-8 text that the file
//                          does not draw, a relative name from the file's folder; nothing
//                          after the @: no such font. Without the record, GNU Unifont.
// "#45 -1 1 0 0  1 1 1" gives '-' three cells of code 1 in one row; "'***' > 1 -4 0" makes
// a set of one row of 3 dots (value 0b1111, marker first) and maps the codes 1 to 4 to it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "io/code_point_table.h"

// A glyph's cell code, and a band row's cell sum: the codes that cover a cell, added
// modulo 2^32. Codes are 0..cellCodeLimit.
using CellCode = std::uint32_t;
constexpr CellCode cellCodeLimit = 0xFFFFFF;

// One row of dots in marker form: 2^n + the n dots, leftmost dot in bit n-1. 0 is no row.
using PatternRow = std::uint32_t;

// A block of cells around the character's origin; cells in row-major order, row yMin
// first, each row from column xMin to xMax. A box whose minimum exceeds its maximum
// draws nothing.
struct Glyph {
    std::int8_t xMin = 1;
    std::int8_t xMax = 0;
    std::int8_t yMin = 1;
    std::int8_t yMax = 0;
    std::vector<CellCode> cells;
};

// Up to 31 rows, top row first, then the 0 that ends the set.
struct PatternSet {
    std::vector<PatternRow> rows;
};

struct FontExtent {
    std::int8_t xMin = 0;
    std::int8_t xMax = 0;
    std::int8_t yMin = 0;
    std::int8_t yMax = 0;
};

struct CellPitch {
    std::uint8_t hPitch = 1;
    std::uint8_t vPitch = 1;
};

constexpr std::size_t codeMapSize = 32767;      // codes 0..32766; above them highPages
constexpr std::size_t patternSetLimit = 16383;  // sets 0..16382
constexpr std::size_t patternSetRowLimit = 31;
// The codes above the flat map: pages of 64 blocks of 64 codes.
constexpr unsigned highBlockBits = 6;
constexpr unsigned highPageBits = 2 * highBlockBits;
constexpr std::uint32_t highGroupSize = std::uint32_t{1} << highBlockBits;
// An entry of highOwnEntries + n names the page's (the block's) own 64 entries, the n-th
// group of highBlocks (highEntries); a smaller one is the set of all its codes.
constexpr std::uint32_t highOwnEntries = 0x10000;

struct CellFont {
    // Every entry starts as an empty glyph (bounds 1, 0, 1, 0, no cells). A glyph that
    // a later record replaces is released: nothing refers to it any more.
    std::array<Glyph, 256> glyphTable;
    // The glyphs of code points above U+007F, by drawn code - 256 (pointGlyphs[0] is
    // the empty glyph of nothingDrawn), and which code point has which.
    std::vector<Glyph> pointGlyphs = std::vector<Glyph>(1);
    CodePointTable codePoints;
    std::vector<PatternSet> patternSetTable;
    std::vector<std::uint16_t> codeMap = std::vector<std::uint16_t>(codeMapSize, 0);
    // Codes of 32767 and above that code lists map, by pages of 4096 and blocks of 64:
    // highPages[code >> 12] is the set of every code of the page, or names the page's 64
    // blocks in highBlocks, each of them the set of all its codes or naming its 64 codes'
    // own entries in highEntries. A file maps such codes in ranges, hundreds or thousands
    // of codes a character, so most pages or blocks are one entry. highPages ends after
    // the last page a list maps into; the codes past it draw set 0, as do those that no
    // list maps (0 in an entry). All three are empty while no list maps such a code.
    std::vector<std::uint32_t> highPages;
    std::vector<std::uint32_t> highBlocks;
    std::vector<std::uint16_t> highEntries;
    FontExtent extent;
    CellPitch pitch;
    std::uint32_t dotWidth = 0;   // 0..31
    std::uint32_t dotHeight = 0;  // 0..31
    PatternRow blankRow = 1;
    // A code list names a code above 32766: a sum that no list maps draws set 0.
    bool wideCodes = false;
    // The @ record: the fallback font's name as written (empty: none), and whether the
    // file has the record at all.
    std::string fallbackFont;
    bool fallbackFontNamed = false;
};

// The pattern set a cell sum draws: the set of the list that maps it. A sum of 32767 or
// more that no list maps draws set 0 in a file whose lists name such codes; in a file
// whose codes all lie below 32767 it draws as the sum modulo 32768 (32767 as set 0), the
// rule of the files from before the codes grew past 32766: "40000" draws as 7232 there.
inline std::uint16_t setOf(const CellFont& font, CellCode sum) {
    if (sum < codeMapSize) return font.codeMap[sum];
    const CellCode page = sum >> highPageBits;
    if (page < font.highPages.size()) {
        std::uint32_t entry = font.highPages[page];
        if (entry >= highOwnEntries) {
            entry = font.highBlocks[(entry - highOwnEntries) << highBlockBits |
                                    ((sum >> highBlockBits) & (highGroupSize - 1))];
            if (entry >= highOwnEntries)
                return font.highEntries[(entry - highOwnEntries) << highBlockBits | (sum & (highGroupSize - 1))];
        }
        return static_cast<std::uint16_t>(entry);
    }
    if (font.wideCodes) return 0;
    const CellCode low = sum & 0x7FFFu;
    return low < codeMapSize ? font.codeMap[low] : 0;
}

inline const Glyph& glyphOf(const CellFont& font, DrawnCode code) {
    return code < firstPointCode ? font.glyphTable[code] : font.pointGlyphs[code - firstPointCode];
}

// Reads the definition file and builds the font; any failure is a FatalError.
void loadCellFont(const std::string& defFileName, bool invert, CellFont& font);
