// The scanline packer: the stretches of a band row; the packing loops are in the header,
// one copy for each picture writer.
#include "pack/scanline_packer.h"

#include <cstring>

void ScanlinePacker::setUp(const CellFont& cellFont, const JoinTable& table, std::uint32_t cells, std::uint32_t dots,
                           const FallbackLetters* fallbackLetters) {
    font = &cellFont;
    joinTable = &table;
    widthCells = cells;
    widthDots = dots;
    cellSets.assign(std::size_t{cells} + 1, blankSet);
    stretchCells.assign(std::size_t{cells} + 1, 0);
    stretchSets.assign(std::size_t{cells} + 1, 0);
    zeroNumber = cellFont.codeMap[0];
    zeroSet = cellFont.patternSetTable[zeroNumber].rows.data();
    untouchedRow = UntouchedRow::notYetPacked;
    setRows.clear();
    for (const PatternSet& set : cellFont.patternSetTable) setRows.push_back(set.rows.data());
    if (fallbackLetters != nullptr)
        for (std::uint32_t k = 0; k < fallbackLetters->cells; ++k) setRows.push_back(fallbackLetters->set(k));
    setNewRows.assign(setRows.size(), 0);
}

std::uint32_t ScanlinePacker::findNewRows(std::uint16_t number) {
    std::uint32_t& bits = setNewRows[number];
    const CellFont& cellFont = *font;
    const PatternRow* const rows = setRows[number];
    std::size_t end = 0;  // the 0 that ends the set
    while (rows[end] != 0) ++end;
    bits = 1;
    for (std::uint32_t r = 1; r < cellFont.dotHeight; ++r) {
        const PatternRow above = r - 1 < end ? rows[r - 1] : cellFont.blankRow;
        const PatternRow value = r < end ? rows[r] : cellFont.blankRow;
        if (value != above || r == end) bits |= 1u << r;
    }
    return bits;
}

namespace {

// Whether the four sums from row[c - 3] to row[c] are all 0, in two loads.
bool fourZeros(const CellCode* row, std::uint32_t c) {
    std::uint64_t sums[2];
    std::memcpy(sums, row + c - 3, sizeof sums);
    return (sums[0] | sums[1]) == 0;
}

}  // namespace

std::uint32_t ScanlinePacker::groupStretches(const CellCode* row, std::uint32_t stampedCells,
                                             const std::uint16_t* letters) {
    // The stretches take the places from the right end down: stretch k from the right
    // lies at index widthCells + 1 - k. Cells 1..3 drawing sets A, A, B become B at
    // index 3 (1 cell) and A at index 2 (2 cells).
    const CellFont& cellFont = *font;
    const PatternRow** const sets = cellSets.data();
    std::uint16_t* const counts = stretchCells.data();
    std::uint16_t* const numbers = stretchSets.data();
    const PatternRow* const* const table = setRows.data();
    const std::uint32_t* const known = setNewRows.data();
    const std::uint16_t zero = zeroNumber;
    std::uint32_t top = widthCells + 1;
    std::uint32_t lines = 0;
    // A stretch of count cells drawing set number, placed; its new rows join lines.
    auto place = [&](std::uint16_t number, std::uint32_t count) {
        --top;
        sets[top] = table[number];
        counts[top] = static_cast<std::uint16_t>(count);
        numbers[top] = number;
        const std::uint32_t bits = known[number];
        lines |= bits != 0 ? bits : findNewRows(number);
    };
    // The cells right of stampedCells hold 0: they start the first stretch. Cells draw
    // the same set when their sums map to the same set number.
    std::uint16_t current = zero;
    std::uint32_t count = widthCells - stampedCells;
    std::uint32_t c = stampedCells;
    while (c >= 1) {
        std::uint16_t number;
        std::uint32_t cells;
        if (row[c] == 0) {
            // Cells of sum 0, found four at a time: the blank stretches of a diagram.
            std::uint32_t z = c - 1;
            while (z >= 4 && fourZeros(row, z)) z -= 4;
            while (z >= 1 && row[z] == 0) --z;
            number = zero;
            cells = c - z;
        } else {
            number = letters != nullptr && letters[c] != 0 ? letters[c] : setOf(cellFont, row[c]);
            cells = 1;
        }
        c -= cells;
        if (number == current) {
            count += cells;
            continue;
        }
        if (count != 0) place(current, count);
        current = number;
        count = cells;
    }
    if (count != 0) place(current, count);
    newRows = lines;
    return top;
}

std::uint32_t ScanlinePacker::untouchedStretch() {
    newRows = newRowsOf(zeroNumber);
    if (widthCells == 0) return 1;
    cellSets[widthCells] = zeroSet;
    stretchCells[widthCells] = static_cast<std::uint16_t>(widthCells);
    stretchSets[widthCells] = zeroNumber;
    return widthCells;
}
