// The scanline packer.
#include "scanline_packer.h"

void ScanlinePacker::setUp(const CellFont& cellFont, const JoinTable& table, PcxWriter& pcxWriter, std::uint32_t cells,
                           std::uint32_t dots) {
    font = &cellFont;
    joinTable = &table;
    writer = &pcxWriter;
    widthCells = cells;
    widthDots = dots;
    cellSets.assign(std::size_t{cells} + 1, blankSet);
    if (cellFont.dotWidth == 8) stretchCells.assign(std::size_t{cells} + 1, 0);
}

void ScanlinePacker::packBandRow(const std::uint16_t* row) {
    const CellFont& cellFont = *font;
    // Locals, so that the byte stores of the writer cannot make the compiler reload them.
    const PatternRow** const sets = cellSets.data();
    const JoinTable& table = *joinTable;
    PcxWriter& out = *writer;
    const PatternRow blankRow = cellFont.blankRow;
    const std::uint32_t cells = widthCells;

    // The map has entries for 0..32766; a sum whose index is 32767 draws set 0.
    for (std::uint32_t c = 1; c <= cells; ++c) {
        const std::uint32_t index = row[c] & 0x7FFFu;
        const std::uint16_t set = index < codeMapSize ? cellFont.codeMap[index] : 0;
        sets[c] = cellFont.patternSetTable[set].rows.data();
    }

    if (cellFont.dotWidth == 8 && cells > 0) {
        packByteCells(cells);
        return;
    }

    // f fill dots at the right end make the scanline whole bytes: 15 dots take f = 1,
    // so pending starts as 0b10, the marker and one 0 dot. They are 0 also under invert.
    const unsigned fill = (8 - widthDots % 8) % 8;
    for (std::uint32_t r = 0; r < cellFont.dotHeight; ++r) {
        out.beginLine();
        // The writer's run state lives in a local for the scanline: the byte stores into
        // the line buffer may alias any object in memory, and would make the compiler
        // reload the state after every byte.
        RunEncoder encoder = out.encoder;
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
                        encoder.putByte(static_cast<std::uint8_t>(chunk));
                        continue;
                    }
                    const unsigned joined = table.join(chunk + 256, pending);
                    encoder.putByte(static_cast<std::uint8_t>(joined & 0xFFu));
                    pending = joined >> 8;
                    continue;
                }
                if (chunk == 1) break;
                const unsigned joined = table.join(chunk, pending);
                if (joined < 256) {
                    pending = joined;
                } else {
                    encoder.putByte(static_cast<std::uint8_t>(joined & 0xFFu));
                    pending = joined >> 8;
                }
                break;
            }
        }
        out.encoder = encoder;
        out.endLine();
    }
}

// Cells of exactly 8 dots: no fill, nothing ever pending at a cell's edge, so every row
// (0x100 + its 8 dots) is one whole byte, the join with an empty pending being the
// row's dots as they stand. Neighbouring cells that draw the same set give the same
// bytes in every scanline: the band row is cut once into such stretches, right to
// left, and each goes to the encoder as one repeated byte, so a blank stretch costs one
// step a scanline. The bytes are those of the general loop above.
void ScanlinePacker::packByteCells(std::uint32_t cells) {
    // The stretches take cellSets' own places from the right end down: stretch k from
    // the right lies at index cells + 1 - k, never left of the cell being read. Cells
    // 1..3 drawing sets A, A, B become B at index 3 (1 cell) and A at index 2 (2 cells).
    const PatternRow** const sets = cellSets.data();
    std::uint16_t* const counts = stretchCells.data();
    std::uint32_t top = cells;
    counts[top] = 1;
    for (std::uint32_t c = cells - 1; c >= 1; --c) {
        if (sets[c] == sets[top]) {
            ++counts[top];
        } else {
            sets[--top] = sets[c];
            counts[top] = 1;
        }
    }

    const PatternRow blankRow = font->blankRow;
    PcxWriter& out = *writer;
    for (std::uint32_t r = 0; r < font->dotHeight; ++r) {
        out.beginLine();
        RunEncoder encoder = out.encoder;
        for (std::uint32_t i = cells; i >= top; --i) {
            PatternRow value = sets[i][r];
            if (value == 0) {  // the set has ended: blankRow now and in every later row
                value = blankRow;
                sets[i] = blankSet;
            }
            encoder.putRepeated(static_cast<std::uint8_t>(value & 0xFFu), counts[i]);
        }
        out.encoder = encoder;
        out.endLine();
    }
}
