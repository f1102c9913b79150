// The cell font: what the definition file says about every character code. Built once
// by loadCellFont, read-only afterwards.
//
// The definition file is a text of records; any other byte between records is skipped.
// Numbers are decimal or, after '$', hexadecimal, ended by a blank or control byte.
//   ;  comment             the rest of the line
//   %  pitch               hPitch vPitch, 0..255 each
//   #  glyph, numbered     code 0..255; xMin xMax yMin yMax, -90..90 each; then the
//                          (xMax - xMin + 1) * (yMax - yMin + 1) cell codes, 0..65535, row yMin first
//   "  glyph, literal      the character itself and one ignored byte, then as for #
//   '  pattern row         dots up to ' or a control byte: a blank is 0, anything else 1
//                          (inverted with /i)
//   >  end of a set        the rows since the last end become the next set; then a code
//                          list ended by 0: n maps code n, -m the codes from the previous entry's up to m
// "#45 -1 1 0 0  1 1 1" gives '-' three cells of code 1 in one row; "'***' > 1 -4 0" makes
// a set of one row of 3 dots (value 0b1111, marker first) and maps the codes 1 to 4 to it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
    std::vector<std::uint16_t> cells;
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

// Code lists name codes 1..65535, so the map has an entry for every 16-bit sum. A file
// that maps nothing above 32766 draws as the map of 32767 codes it was written for: its
// sums from 32768 up draw the set of the sum less 32768, and 32767 draws set 0.
constexpr std::size_t codeMapSize = 65536;
constexpr std::int32_t narrowCodeLimit = 32766;
constexpr std::size_t patternSetLimit = 16383;  // sets 0..16382
constexpr std::size_t patternSetRowLimit = 31;

struct CellFont {
    // Every entry starts as an empty glyph (bounds 1, 0, 1, 0, no cells). A glyph that
    // a later record replaces is released: nothing refers to it any more.
    std::array<Glyph, 256> glyphTable;
    std::vector<PatternSet> patternSetTable;
    std::vector<std::uint16_t> codeMap = std::vector<std::uint16_t>(codeMapSize, 0);
    FontExtent extent;
    CellPitch pitch;
    std::uint32_t dotWidth = 0;   // 0..31
    std::uint32_t dotHeight = 0;  // 0..31
    PatternRow blankRow = 1;
};

// Reads the definition file and builds the font; any failure is a FatalError.
void loadCellFont(const std::string& defFileName, bool invert, CellFont& font);
