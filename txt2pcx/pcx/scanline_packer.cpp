// The scanline packer.
#include "scanline_packer.h"

void ScanlinePacker::setUp(const CellFont& cellFont, const JoinTable& table, PcxWriter& pcxWriter,
                           std::uint32_t cells, std::uint32_t dots) {
    font = &cellFont;
    joinTable = &table;
    writer = &pcxWriter;
    widthCells = cells;
    widthDots = dots;
    cellSets.assign(std::size_t{cells} + 1, blankSet);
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

    // f fill dots at the right end make the scanline whole bytes: 15 dots take f = 1,
    // so pending starts as 0b10, the marker and one 0 dot. They are 0 also under invert.
    const unsigned fill = (8 - widthDots % 8) % 8;
    for (std::uint32_t r = 0; r < cellFont.dotHeight; ++r) {
        out.beginLine();
        unsigned pending = 1u << fill;
        for (std::uint32_t c = cells; c >= 1; --c) {
            PatternRow value = sets[c][r];
            if (value == 0) {  // the set has ended: blankRow now and in every later row
                value = blankRow;
                sets[c] = blankSet;
            }
            // Up to 8 dots a lookup, right to left. While more follows, the chunk is 8
            // plain dots and +256 puts it into marker form; the last chunk carries the
            // row's own marker.
            bool more;
            do {
                const unsigned chunk = value & 0xFFu;
                value >>= 8;
                more = value != 0;
                const unsigned joined = table.join(more ? chunk + 256 : chunk, pending);
                if (joined < 256) {
                    pending = joined;
                } else {
                    out.putByte(static_cast<std::uint8_t>(joined & 0xFFu));
                    pending = joined >> 8;
                }
            } while (more);
        }
        out.endLine();
    }
}
