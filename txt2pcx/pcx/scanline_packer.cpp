// The scanline packer: the choice of sets and the stretches of 8-dot cells; the
// packing loops are in the header, one copy for each picture writer.
#include "scanline_packer.h"

void ScanlinePacker::setUp(const CellFont& cellFont, const JoinTable& table, std::uint32_t cells, std::uint32_t dots) {
    font = &cellFont;
    joinTable = &table;
    widthCells = cells;
    widthDots = dots;
    cellSets.assign(std::size_t{cells} + 1, blankSet);
    if (cellFont.dotWidth == 8) stretchCells.assign(std::size_t{cells} + 1, 0);
}

void ScanlinePacker::chooseCellSets(const std::uint16_t* row) {
    const CellFont& cellFont = *font;
    const PatternRow** const sets = cellSets.data();
    // The map has entries for 0..32766; a sum whose index is 32767 draws set 0.
    for (std::uint32_t c = 1; c <= widthCells; ++c) {
        const std::uint32_t index = row[c] & 0x7FFFu;
        const std::uint16_t set = index < codeMapSize ? cellFont.codeMap[index] : 0;
        sets[c] = cellFont.patternSetTable[set].rows.data();
    }
}

std::uint32_t ScanlinePacker::groupStretches() {
    // The stretches take cellSets' own places from the right end down: stretch k from
    // the right lies at index cells + 1 - k, never left of the cell being read. Cells
    // 1..3 drawing sets A, A, B become B at index 3 (1 cell) and A at index 2 (2 cells).
    const PatternRow** const sets = cellSets.data();
    std::uint16_t* const counts = stretchCells.data();
    std::uint32_t top = widthCells;
    counts[top] = 1;
    for (std::uint32_t c = widthCells - 1; c >= 1; --c) {
        if (sets[c] == sets[top]) {
            ++counts[top];
        } else {
            sets[--top] = sets[c];
            counts[top] = 1;
        }
    }
    return top;
}
