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
//
// A writer may also keep the scanlines of a band row that nothing was stamped into, which
// are the same all through the picture: out.endKeptLine(line) ends and writes a line as
// endLine does and keeps what it wrote, out.keptRow() says whether the whole band row
// was kept, and out.writeKeptLine(r) writes kept scanline r again. A writer without them
// gets such rows packed afresh, with the same bytes.
//
// Likewise out.repeatLine() writes the scanline it ended last once more: a scanline of a
// band row whose every cell draws the same row as in the scanline above (a box's sides,
// the paper between letters) is not packed again. A writer without it gets the line
// packed afresh.
//
// And out.takeCells(packer, top) sees the stretches of each band row that was stamped
// into before it is packed (cellSets, stretchCells and stretchSets from index top on),
// and may draw some of them itself: it puts a set of its own in their place (dotHeight
// rows of paper, say), which the packer then packs.
//
// Which of these hooks a writer has is its claim, writerHooks<Writer>, written apart from
// the hooks themselves (picture/picture_writer.h claims them for each writer and checks
// every claim against the writer with the concepts below), so that a hook that is
// misspelt or has the wrong form fails the build instead of being skipped.
#pragma once
#include <bit>
#include <concepts>
#include <cstdint>
#include <vector>

#include "font/cell_font.h"
#include "font/fallback_font.h"
#include "pack/join_table.h"

struct WriterHooks {
    bool keepsLines = false;    // endKeptLine, keptRow, writeKeptLine
    bool repeatsLines = false;  // repeatLine
    bool takesCells = false;    // takeCells
};

// A writer claims no hook unless it says otherwise.
template <class Writer>
inline constexpr WriterHooks writerHooks{};

template <class Writer>
concept KeepsLines = requires(Writer& out, std::uint32_t r) {
    out.endKeptLine(out.beginLine());
    { out.keptRow() } -> std::same_as<bool>;
    out.writeKeptLine(r);
};

template <class Writer>
concept RepeatsLines = requires(Writer& out) {
    out.repeatLine();
};

// Stands in for a set that has ended: every row number 1..32 reads as the closing 0.
inline constexpr PatternRow blankSet[patternSetRowLimit + 1] = {};

struct ScanlinePacker {
    const CellFont* font = nullptr;
    const JoinTable* joinTable = nullptr;
    std::uint32_t widthCells = 0;
    std::uint32_t widthDots = 0;
    // The band row cut into stretches of neighbouring cells that draw the same set: the
    // stretch k from the right has its set's rows at cellSets[widthCells + 1 - k] and
    // its number of cells at stretchCells[widthCells + 1 - k].
    std::vector<const PatternRow*> cellSets;
    std::vector<std::uint16_t> stretchCells;
    std::vector<std::uint16_t> stretchSets;  // the set numbers, at the same indexes
    // Every set's rows by its number: the font's sets, then the fallback letters' cells.
    std::vector<const PatternRow*> setRows;
    // The rows of the set a cell of sum 0 draws, and its number.
    const PatternRow* zeroSet = nullptr;
    std::uint16_t zeroNumber = 0;
    // For each pattern set: bit r set where its row r differs from row r - 1 (every row
    // after the set's end drawing the blank row), or is the set's end, which must be read
    // (rowOf); bit 0 always. Found when the set is first drawn (newRowsOf); 0 until then.
    // The band row's scanline r repeats scanline r - 1 where no stretch's set has bit r
    // (newRows, made by groupStretches).
    std::vector<std::uint32_t> setNewRows;
    std::uint32_t newRows = 0;
    std::uint32_t newRowsOf(std::uint16_t number) {
        const std::uint32_t bits = setNewRows[number];
        return bits != 0 ? bits : findNewRows(number);
    }
    std::uint32_t findNewRows(std::uint16_t number);
    // Whether the writer holds the scanlines of a band row nothing touched.
    enum class UntouchedRow : std::uint8_t { notYetPacked, kept, notKept };
    UntouchedRow untouchedRow = UntouchedRow::notYetPacked;

    // Takes cellSets and stretchCells from the heap, one entry per cell, once for the run.
    // The fallback letters' cells are the sets after the font's own.
    void setUp(const CellFont& cellFont, const JoinTable& table, std::uint32_t cells, std::uint32_t dots,
               const FallbackLetters* fallbackLetters = nullptr);

    // Writes the dotHeight scanlines of row (cell sums for columns 1..widthCells; row[0]
    // is not read) to out. Only the cells 1..stampedCells can hold a sum other than 0;
    // the rest are not read. The row is read, never changed. letters, where given, holds
    // for each cell 0 or the number of the fallback letter's set it draws whatever its
    // sum (a letter does not join); a cell with a letter has a sum other than 0.
    template <class Writer>
    void packBandRow(const CellCode* row, std::uint32_t stampedCells, Writer& out,
                     const std::uint16_t* letters = nullptr);

    // The stretches of the band row, into cellSets and stretchCells, and the scanlines
    // that must be packed, into newRows; returns the index of the leftmost stretch.
    std::uint32_t groupStretches(const CellCode* row, std::uint32_t stampedCells,
                                 const std::uint16_t* letters = nullptr);
    // One stretch of sum 0 over the whole row.
    std::uint32_t untouchedStretch();
    // The scanlines of the stretches from index top on. With keep, each line goes to
    // the writer's endKeptLine.
    template <bool keep, class Writer>
    void packStretches(Writer& out, std::uint32_t top) {
        switch (font->dotWidth) {
        case 8: packLines<keep, 1>(out, top); return;
        case 16: packLines<keep, 2>(out, top); return;
        case 24: packLines<keep, 3>(out, top); return;
        default: break;
        }
        if (font->dotWidth >= 4 && font->dotWidth < 8)
            packLines<keep, 0, Joins::pairs>(out, top);
        else if (font->dotWidth >= 1 && font->dotWidth < 4)
            packLines<keep, 0, Joins::single>(out, top);
        else
            packLines<keep, 0>(out, top);
    }
    // How cells of 1 to 7 dots alone in their stretch are joined: each in one lookup
    // (single), or two such neighbours in one lookup where nothing is pending (pairs, for
    // 4 to 7 dots, where two rows make at least a byte). Any other width: stretches.
    enum class Joins : std::uint8_t { stretches, single, pairs };
    // cellBytes: the bytes of a cell of 8, 16 or 24 dots, or 0 for any other width.
    template <bool keep, unsigned cellBytes, Joins joins = Joins::stretches, class Writer>
    void packLines(Writer& out, std::uint32_t top);
    // Cells of a multiple of 8 dots: every cell is whole bytes.
    template <unsigned cellBytes, class Line>
    static void putByteCells(Line& line, PatternRow value, std::uint32_t cells);
    // Row r of the set at index i; a set that has ended draws blankRow, now and (through
    // blankSet) in every later row of the band row.
    [[gnu::always_inline]] static PatternRow rowOf(const PatternRow** sets, std::uint32_t i, std::uint32_t r,
                                                   PatternRow blankRow) {
        const PatternRow value = sets[i][r];
        if (value != 0) return value;
        sets[i] = blankSet;
        return blankRow;
    }
    // A join's result: below 256 fewer than 8 dots, all still pending; otherwise its low
    // 8 bits are the next byte and its high bits what stays pending.
    template <class Line>
    [[gnu::always_inline]] static void takeJoined(Line& line, unsigned joined, unsigned& pending) {
        if (joined < 256) {
            pending = joined;
            return;
        }
        line.putByte(static_cast<std::uint8_t>(joined & 0xFFu));
        pending = joined >> 8;
    }
    // Cells of any other width: the join-table steps, and whole bytes at a time where a
    // stretch draws a row of one dot value.
    template <class Line>
    void putJoinedCells(Line& line, PatternRow value, std::uint32_t cells, unsigned& pending) const;
};

template <class Writer>
concept TakesCells = requires(Writer& out, ScanlinePacker& packer, std::uint32_t top) {
    out.takeCells(packer, top);
};

template <class Writer>
void ScanlinePacker::packBandRow(const CellCode* row, std::uint32_t stampedCells, Writer& out,
                                 const std::uint16_t* letters) {
    if (stampedCells != 0 || widthCells == 0) {
        const std::uint32_t top = groupStretches(row, stampedCells, letters);
        if constexpr (writerHooks<Writer>.takesCells) out.takeCells(*this, top);
        packStretches<false>(out, top);
        return;
    }
    // A band row that nothing touched: every cell draws the set of sum 0.
    if constexpr (writerHooks<Writer>.keepsLines) {
        if (untouchedRow == UntouchedRow::kept) {
            for (std::uint32_t r = 0; r < font->dotHeight; ++r) out.writeKeptLine(r);
            return;
        }
        if (untouchedRow == UntouchedRow::notYetPacked) {
            packStretches<true>(out, untouchedStretch());
            untouchedRow = out.keptRow() ? UntouchedRow::kept : UntouchedRow::notKept;
            return;
        }
    }
    packStretches<false>(out, untouchedStretch());
}

template <bool keep, unsigned cellBytes, ScanlinePacker::Joins joins, class Writer>
void ScanlinePacker::packLines(Writer& out, std::uint32_t top) {
    // Locals, so that the byte stores of the writer cannot make the compiler reload them.
    const PatternRow** const sets = cellSets.data();
    const std::uint16_t* const counts = stretchCells.data();
    const PatternRow blankRow = font->blankRow;
    const std::uint32_t last = widthCells;
    // f fill dots at the right end make the scanline whole bytes: 15 dots take f = 1,
    // so pending starts as 0b10, the marker and one 0 dot. They are 0 also under invert.
    const unsigned fill = (8 - widthDots % 8) % 8;
    const std::uint16_t* const entries = joinTable->entries.get();  // [k << 8 | l] is join(k, l)
    const std::uint32_t lines = newRows;
    // The packing loop: scripts/bench.sh measures it; benchmark any change.
    for (std::uint32_t r = 0; r < font->dotHeight; ++r) {
        if constexpr (!keep && writerHooks<Writer>.repeatsLines) {
            if ((lines >> r & 1u) == 0) {
                out.repeatLine();
                continue;
            }
        }
        // The writer hands over the scanline's run state and takes it back when the line
        // is done. It lives in a local meanwhile: the byte stores into the line buffer may
        // alias any object in memory, and would make the compiler reload state kept
        // elsewhere after every byte.
        auto line = out.beginLine();
        unsigned pending = 1u << fill;
        for (std::uint32_t i = last; i >= top; --i) {
            PatternRow value = rowOf(sets, i, r, blankRow);
            if constexpr (cellBytes != 0) {
                putByteCells<cellBytes>(line, value, counts[i]);
            } else {
                // Cells of 1 to 7 dots, one cell in the stretch: its row is one chunk, one
                // lookup. With nothing pending and the next stretch one cell as well, the
                // two rows are joined to each other, which does not wait for the pending
                // dots of the cell before; for 4 to 7 dots that is at least a byte.
                if (joins != Joins::stretches && counts[i] == 1) {
                    if (joins == Joins::pairs && pending == 1 && i > top && counts[i - 1] == 1) {
                        const unsigned joined = entries[rowOf(sets, i - 1, r, blankRow) << 8 | value];
                        line.putByte(static_cast<std::uint8_t>(joined & 0xFFu));
                        pending = joined >> 8;
                        --i;
                        continue;
                    }
                    takeJoined(line, entries[value << 8 | pending], pending);
                    continue;
                }
                putJoinedCells(line, value, counts[i], pending);
            }
        }
        if constexpr (keep)
            out.endKeptLine(line);
        else
            out.endLine(line);
    }
}

// Cells of 8, 16 or 24 dots: no fill, nothing ever pending at a cell's edge, so a row
// is its bytes as they stand, the rightmost in its low 8 bits. A stretch whose row is one
// byte repeated (every row of 8 dots, a blank row of any width) goes to the writer as
// one repeated byte; others byte by byte, cell by cell. The bytes are those that joining
// 8 dots at a time gives.
template <unsigned cellBytes, class Line>
[[gnu::always_inline]] inline void ScanlinePacker::putByteCells(Line& line, PatternRow value, std::uint32_t cells) {
    const auto first = static_cast<std::uint8_t>(value & 0xFFu);
    if constexpr (cellBytes > 1) {
        // 0x010101 x the byte is the byte three times: the row of 24 dots it would be.
        constexpr PatternRow dotsMask = (PatternRow{1} << (8 * cellBytes)) - 1;
        const PatternRow repeated = first * (0x00FFFFFFu / 0xFFu);
        if (((value ^ repeated) & dotsMask) != 0) {
            for (std::uint32_t c = 0; c < cells; ++c)
                for (unsigned k = 0; k < cellBytes; ++k) line.putByte(static_cast<std::uint8_t>(value >> (8 * k)));
            return;
        }
    }
    line.putRepeated(first, cells * cellBytes);
}

// Up to 8 dots a step, right to left: the join of the chunk with the pending dots (in
// marker form, 0 to 7 of them) gives a byte when 8 are together. A stretch whose row is
// all 0 or all 1 dots is n x dotWidth such dots: the byte that completes pending, then
// whole bytes of 0x00 or 0xFF as one repeat, then what is left pending. With pending
// 0b101 (2 dots, 01) and 20 dots of 1: the byte 0xFD (111111 then 01), the byte 0xFF,
// and pending 0b1111111 (6 dots of 1).
template <class Line>
[[gnu::always_inline]] inline void ScanlinePacker::putJoinedCells(Line& line, PatternRow value, std::uint32_t cells,
                                                                  unsigned& pending) const {
    const unsigned dotWidth = font->dotWidth;
    const PatternRow marker = PatternRow{1} << dotWidth;
    if (value == marker || value == 2 * marker - 1) {
        const unsigned ones = value == marker ? 0u : 0xFFu;
        std::uint32_t dots = cells * dotWidth;
        const unsigned held = static_cast<unsigned>(std::bit_width(pending)) - 1;  // dots pending
        const unsigned heldDots = pending - (1u << held);
        if (dots + held < 8) {
            pending = (1u << (dots + held)) | (ones & ((1u << dots) - 1)) << held | heldDots;
            return;
        }
        line.putByte(static_cast<std::uint8_t>((ones << held) | heldDots));
        dots -= 8 - held;
        if (dots >= 8) line.putRepeated(static_cast<std::uint8_t>(ones), dots / 8);
        dots %= 8;
        pending = (1u << dots) | (ones & ((1u << dots) - 1));
        return;
    }
    const JoinTable& table = *joinTable;
    for (std::uint32_t c = 0; c < cells; ++c) {
        PatternRow rest = value;
        // While more follows, the chunk is 8 plain dots and +256 puts it into marker
        // form; the last chunk carries the row's own marker. Two steps need no table: a
        // chunk that is the marker alone joins to pending unchanged, and 8 dots with
        // nothing pending are the next byte as they stand.
        for (;;) {
            const unsigned chunk = rest & 0xFFu;
            rest >>= 8;
            if (rest != 0) {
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
            takeJoined(line, table.join(chunk, pending), pending);
            break;
        }
    }
}
