// The bit-joining table, filled block by block.
#include "join_table.h"

void JoinTable::build(unsigned dotWidth) {
    const unsigned n = dotWidth < 8 ? dotWidth : 8;
    entries.assign(std::size_t{1} << (n + 1 + 8), 0);
    // In the block of i bits from k and j bits from l, the joined strings are the
    // 2^(i+j) consecutive values from 2^(i+j) on, l changing fastest: for i = 2, j = 1
    // the entries [4][2], [4][3], [5][2], ... are 8, 9, 10, ... 15.
    for (unsigned i = 0; i <= n; ++i) {
        for (unsigned j = 0; j <= 7; ++j) {
            std::uint32_t v = std::uint32_t{1} << (i + j);
            for (unsigned k = 1u << i; k < 2u << i; ++k)
                for (unsigned l = 1u << j; l < 2u << j; ++l) entries[k << 8 | l] = static_cast<std::uint16_t>(v++);
        }
    }
}
