// The scanline packer: a band row of cell sums becomes dotHeight scanlines. Each cell
// draws a row of its pattern set; the rows are joined right to left a byte at a time
// through the join table and handed to the PCX writer as each byte is complete.
#pragma once
#include <cstdint>
#include <vector>

#include "cell_font.h"
#include "join_table.h"
#include "pcx_writer.h"

// Stands in for a set that has ended: every row number 1..32 reads as the closing 0.
inline constexpr PatternRow blankSet[patternSetRowLimit + 1] = {};

struct ScanlinePacker {
    const CellFont* font = nullptr;
    const JoinTable* joinTable = nullptr;
    PcxWriter* writer = nullptr;
    std::uint32_t widthCells = 0;
    std::uint32_t widthDots = 0;
    // The rows of the set each cell draws, cells 1..widthCells (entry 0 unused).
    std::vector<const PatternRow*> cellSets;

    // Takes cellSets from the heap, one entry per cell, once for the run.
    void setUp(const CellFont& cellFont, const JoinTable& table, PcxWriter& pcxWriter, std::uint32_t cells,
               std::uint32_t dots);

    // Writes the dotHeight scanlines of row (cell sums for columns 1..widthCells; row[0]
    // is not read). The row is read, never changed.
    void packBandRow(const std::uint16_t* row);
};
