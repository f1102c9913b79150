// The bit-joining table: entry [k][l] is the bit string k followed by the bit string l,
// all three in marker form (2^m + the m bits, the leading 1 recording the length).
#pragma once
#include <cstdint>
#include <vector>

struct JoinTable {
    // Rows k = 1 .. 2^(n+1) - 1 (strings of 0..n bits), columns l = 1 .. 255 (strings of
    // 0..7 bits), one array of 256 entries a row; row 0 and column 0 stay unused.
    std::vector<std::uint16_t> entries;

    // For cells of dotWidth dots: n = min(dotWidth, 8), since a chunk never holds more
    // than 8 dots.
    void build(unsigned dotWidth);

    // join(0b1101, 0b101) = 0b1101'01: the 3 bits 101 followed by the 2 bits 01.
    std::uint16_t join(unsigned k, unsigned l) const { return entries[k << 8 | l]; }
};
