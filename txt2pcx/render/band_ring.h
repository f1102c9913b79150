// The band ring: the only band rows that exist, as many as the font is tall, sliding
// down the canvas as the text lines are stamped into it and emitted.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "font/cell_font.h"

struct PictureWriter;
struct ScanlinePacker;

// Row indices run from yMin to yMax + ringHeight - 1, within -90..270 for any font.
constexpr int ringIndexLow = -90;
constexpr std::size_t ringLookupSize = 361;

struct BandRing {
    std::uint32_t widthCells = 0;
    int yMin = 0;
    int yMax = 0;
    int ringHeight = 0;  // yMax - yMin + 1: 1..181
    // The rows, each widthCells + 1 cell sums: columns 1..widthCells, column 0 unused.
    std::vector<std::vector<CellCode>> rows;
    // Index i (offset by -ringIndexLow) names a row; above yMax the references repeat
    // those from yMin on, so no lookup needs a wrap: with yMin -1 and yMax 1 the
    // indices -1, 0, 1, 2, 3 name A, B, C, A, B.
    std::array<CellCode*, ringLookupSize> lookup{};
    int ringOffset = 0;  // 0..ringHeight - 1; the row at yMin + ringOffset is the top one
    // For each row, in the order of rows: the cells 1..stampedCells[k] may hold sums
    // other than 0, the cells right of them do not. 0 for a row nothing was stamped
    // into since it was last cleared. The row at index yMin + ringOffset is row
    // ringOffset.
    std::vector<std::uint32_t> stampedCells;
    // Only in a run that draws letters of the fallback font: beside each row, for every
    // cell, 0 or the number of the letter's set the cell draws (its sum does not count),
    // looked up like the rows. Cleared with its row.
    std::vector<std::vector<std::uint16_t>> letterRows;
    std::array<std::uint16_t*, ringLookupSize> letterLookup{};

    CellCode* rowAt(int i) const { return lookup[static_cast<std::size_t>(i - ringIndexLow)]; }
};

// ringHeight zeroed rows of widthCells sums, the lookup filled, ringOffset 0; with
// letters, the rows of fallback letters beside them.
void createBandRing(BandRing& ring, std::uint32_t widthCells, const FontExtent& extent, bool letters = false);

// Adds the glyph's cell codes into the ring, its origin at column penColumn of the row
// at index ringOffset. No bounds are tested: the font's extent and the canvas width
// keep every cell inside. Sums wrap: 2^32 - 1 + 1 is 0.
inline void stampGlyph(BandRing& ring, const Glyph& glyph, int penColumn) {
    const int first = penColumn + glyph.xMin;
    const int last = penColumn + glyph.xMax;
    if (glyph.yMin > glyph.yMax || first > last) return;
    const CellCode* code = glyph.cells.data();
    // Hot loop: the `stamping` micro-benchmark (scripts/bench.sh) measures it; benchmark any change.
    for (int y = glyph.yMin; y <= glyph.yMax; ++y) {
        CellCode* const row = ring.rowAt(y + ring.ringOffset);
        for (int c = first; c <= last; ++c) row[c] += *code++;
    }
}

// After a text line whose glyphs reach no further right than column lastColumn: every
// row of the ring may hold its sums up to there (a line stamps into every row of the
// ring, each at most from the font's yMin to its yMax).
inline void noteStampedLine(BandRing& ring, std::uint32_t lastColumn) {
    for (std::uint32_t& stamped : ring.stampedCells)
        if (stamped < lastColumn) stamped = lastColumn;
}

// Hands the next count rows, top first, to the packer for the picture, clearing each
// after it.
void emitBandRows(BandRing& ring, std::uint32_t count, ScanlinePacker& packer, PictureWriter& picture);
