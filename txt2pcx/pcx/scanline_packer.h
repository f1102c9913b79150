// The scanline packer: a band row of cell sums becomes dotHeight scanlines. Each cell
// draws a row of its pattern set; the rows are joined right to left a byte at a time
// through the join table, and each byte goes to the picture writer as it is complete.
//
// The packer feeds any picture writer alike: for every scanline it takes the line state
// from the writer (out.beginLine()), puts the scanline's bytes into it from the
// rightmost to the leftmost (line.putByte(b), or line.putRepeated(b, n) for n equal
// bytes), and hands it back (out.endLine(line)). The PCX writer's line state run-length
// encodes the bytes as they come, the PNG writer's places them in its row, the SVG
// writer's finds the runs of ink in them.
#pragma once
#include <cstdint>
#include <vector>

#include "cell_font.h"
#include "join_table.h"

// Stands in for a set that has ended: every row number 1..32 reads as the closing 0.
inline constexpr PatternRow blankSet[patternSetRowLimit + 1] = {};

struct ScanlinePacker {
    const CellFont* font = nullptr;
    const JoinTable* joinTable = nullptr;
    std::uint32_t widthCells = 0;
    std::uint32_t widthDots = 0;
    // The rows of the set each cell draws, cells 1..widthCells (entry 0 unused).
    std::vector<const PatternRow*> cellSets;
    // For 8-dot cells: how many neighbouring cells draw the set at that index of
    // cellSets, once groupStretches has turned cellSets into a list of such stretches.
    std::vector<std::uint16_t> stretchCells;

    // Takes cellSets from the heap, one entry per cell, once for the run.
    void setUp(const CellFont& cellFont, const JoinTable& table, std::uint32_t cells, std::uint32_t dots);

    // Writes the dotHeight scanlines of row (cell sums for columns 1..widthCells; row[0]
    // is not read) to out. The row is read, never changed.
    template <class Writer>
    void packBandRow(const std::uint16_t* row, Writer& out);

    // The set of every cell of the band row, into cellSets.
    void chooseCellSets(const std::uint16_t* row);
    // packBandRow for cells of any width but 8, by join-table steps.
    template <class Writer>
    void packJoinedCells(Writer& out);
    // For cells of 8 dots: cellSets cut into stretches of equal sets; returns the index
    // of the leftmost stretch.
    std::uint32_t groupStretches();
    // packBandRow for cells of 8 dots, the whole-byte case, by stretches of equal sets.
    template <class Writer>
    void packByteCells(Writer& out, std::uint32_t top);
};

template <class Writer>
void ScanlinePacker::packBandRow(const std::uint16_t* row, Writer& out) {
    chooseCellSets(row);
    if (font->dotWidth == 8 && widthCells > 0)
        packByteCells(out, groupStretches());
    else
        packJoinedCells(out);
}

template <class Writer>
void ScanlinePacker::packJoinedCells(Writer& out) {
    const CellFont& cellFont = *font;
    // Locals, so that the byte stores of the writer cannot make the compiler reload them.
    const PatternRow** const sets = cellSets.data();
    const JoinTable& table = *joinTable;
    const PatternRow blankRow = cellFont.blankRow;
    const std::uint32_t cells = widthCells;

    // f fill dots at the right end make the scanline whole bytes: 15 dots take f = 1,
    // so pending starts as 0b10, the marker and one 0 dot. They are 0 also under invert.
    const unsigned fill = (8 - widthDots % 8) % 8;
    // The packing loop: scripts/bench.sh measures it; benchmark any change.
    for (std::uint32_t r = 0; r < cellFont.dotHeight; ++r) {
        // The writer hands over the scanline's run state and takes it back when the line
        // is done. It lives in a local meanwhile: the byte stores into the line buffer may
        // alias any object in memory, and would make the compiler reload state kept
        // elsewhere after every byte.
        auto line = out.beginLine();
        unsigned pending = 1u << fill;
        for (std::uint32_t c = cells; c >= 1; --c) {
            PatternRow value = sets[c][r];
            if (value == 0) {  // the set has ended: blankRow now and in every later row
                value = blankRow;
                sets[c] = blankSet;
            }
            // Up to 8 dots a step, right to left. While more follows, the chunk is 8
            // plain dots and +256 puts it into marker form; the last chunk carries the
            // row's own marker. Two steps need no table: a chunk that is the marker
            // alone (dotWidth a multiple of 8) joins to pending unchanged, and 8 dots
            // with nothing pending are the next byte as they stand.
            for (;;) {
                const unsigned chunk = value & 0xFFu;
                value >>= 8;
                if (value != 0) {
                    if (pending == 1) {
                        line.putByte(static_cast<std::uint8_t>(chunk));
                        continue;
                    }
                    const unsigned joined = table.join(chunk + 256, pending);
                    line.putByte(static_cast<std::uint8_t>(joined & 0xFFu));
                    pending = joined >> 8;
                    continue;
                }
                if (chunk == 1) break;
                const unsigned joined = table.join(chunk, pending);
                if (joined < 256) {
                    pending = joined;
                } else {
                    line.putByte(static_cast<std::uint8_t>(joined & 0xFFu));
                    pending = joined >> 8;
                }
                break;
            }
        }
        out.endLine(line);
    }
}

// Cells of exactly 8 dots: no fill, nothing ever pending at a cell's edge, so every row
// (0x100 + its 8 dots) is one whole byte, the join with an empty pending being the
// row's dots as they stand. Neighbouring cells that draw the same set give the same
// bytes in every scanline: the band row is cut once into such stretches
// (groupStretches), and each goes to the writer as one repeated byte, so a blank
// stretch costs one step a scanline. The bytes are those of the general loop above.
template <class Writer>
void ScanlinePacker::packByteCells(Writer& out, std::uint32_t top) {
    const PatternRow** const sets = cellSets.data();
    const std::uint16_t* const counts = stretchCells.data();
    const std::uint32_t cells = widthCells;
    const PatternRow blankRow = font->blankRow;
    // The whole-byte packing loop: scripts/bench.sh measures it; benchmark any change.
    for (std::uint32_t r = 0; r < font->dotHeight; ++r) {
        auto line = out.beginLine();
        for (std::uint32_t i = cells; i >= top; --i) {
            PatternRow value = sets[i][r];
            if (value == 0) {  // the set has ended: blankRow now and in every later row
                value = blankRow;
                sets[i] = blankSet;
            }
            line.putRepeated(static_cast<std::uint8_t>(value & 0xFFu), counts[i]);
        }
        out.endLine(line);
    }
}
