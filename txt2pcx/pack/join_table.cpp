// The bit-joining table, filled block by block.
#include "pack/join_table.h"

bool JoinTable::usedRow(unsigned k) const {
    const unsigned lastChunk = dotWidth % 8;
    if (lastChunk == 0) return false;
    if (k >> lastChunk == 1) return true;
    return dotWidth > 8 && k >> 8 == 1;
}

void JoinTable::build(unsigned cellDots) {
    dotWidth = cellDots;
    const unsigned n = cellDots < 8 ? cellDots : 8;
    size = std::size_t{1} << (n + 1 + 8);
    // Not cleared: the rows nothing reads are never touched, so the pages of a large
    // table that the system hands out stay unmapped.
    entries = std::unique_ptr<std::uint16_t[]>(new std::uint16_t[size]);
    // In the block of i bits from k and j bits from l, the joined strings are the
    // 2^(i+j) consecutive values from 2^(i+j) on, l changing fastest: for i = 2, j = 1
    // the entries [4][2], [4][3], [5][2], ... are 8, 9, 10, ... 15.
    for (unsigned i = 0; i <= n; ++i) {
        if (!usedRow(1u << i)) continue;  // a block's rows are used or not together
        for (unsigned j = 0; j <= 7; ++j) {
            std::uint32_t v = std::uint32_t{1} << (i + j);
            for (unsigned k = 1u << i; k < 2u << i; ++k)
                for (unsigned l = 1u << j; l < 2u << j; ++l) entries[k << 8 | l] = static_cast<std::uint16_t>(v++);
        }
    }
}
