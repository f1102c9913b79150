// The bit-joining table: entry [k][l] is the bit string k followed by the bit string l,
// all three in marker form (2^m + the m bits, the leading 1 recording the length).
#pragma once
#include <cstdint>
#include <memory>

struct JoinTable {
    // Rows k = 1 .. 2^(n+1) - 1 (strings of 0..n bits), columns l = 1 .. 255 (strings of
    // 0..7 bits), 256 entries a row; row 0 and column 0 stay unused. Only the rows the
    // packer can ask for are filled (usedRow); the others are left as the heap gave them.
    std::unique_ptr<std::uint16_t[]> entries;
    std::size_t size = 0;  // entries, filled or not
    unsigned dotWidth = 0;

    // For cells of dotWidth dots: n = min(dotWidth, 8), since a chunk never holds more
    // than 8 dots.
    void build(unsigned cellDots);

    // Whether the packer can ask for row k: the last chunk of a row (the dotWidth mod 8
    // dots after the whole bytes, as a string of 1 to 7 bits), or 8 dots with more to
    // follow (k = 256..511, when the row has more than 8 dots). Cells of a multiple of 8
    // dots join nothing: their rows are whole bytes.
    bool usedRow(unsigned k) const;

    // join(0b1101, 0b101) = 0b1101'01: the 3 bits 101 followed by the 2 bits 01.
    std::uint16_t join(unsigned k, unsigned l) const { return entries[k << 8 | l]; }
};
