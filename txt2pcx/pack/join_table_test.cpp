// The bit-joining table against the joining done by shifts.
#include "pack/join_table.h"

#include <gtest/gtest.h>

namespace {

unsigned lengthOf(unsigned marked) {
    unsigned bits = 0;
    while (marked >> (bits + 1)) ++bits;
    return bits;
}

// For every cell width, the rows the packer joins with: the last chunk of a row (its
// dotWidth mod 8 dots) and, for rows of more than 8 dots, every chunk of 8. Cells of a
// multiple of 8 dots join nothing.
TEST(JoinTable, EveryRowThePackerUsesIsTheFirstStringFollowedByTheSecond) {
    for (unsigned width = 0; width <= 31; ++width) {
        SCOPED_TRACE(width);
        JoinTable table;
        table.build(width);
        const unsigned n = width < 8 ? width : 8;
        EXPECT_EQ(table.size, (2u << n) * 256);
        unsigned used = 0;
        for (unsigned k = 1; k < 2u << n; ++k) {
            const unsigned kBits = lengthOf(k);
            const bool lastChunk = width % 8 != 0 && kBits == width % 8;
            const bool wholeChunk = width > 8 && width % 8 != 0 && kBits == 8;
            EXPECT_EQ(table.usedRow(k), lastChunk || wholeChunk) << "row " << k;
            if (!table.usedRow(k)) continue;
            ++used;
            for (unsigned l = 1; l <= 255; ++l) {
                const unsigned lBits = lengthOf(l);
                const unsigned expected = k << lBits | (l - (1u << lBits));
                if (table.join(k, l) != expected) {
                    ADD_FAILURE() << "k " << k << " l " << l << ": " << table.join(k, l) << " != " << expected;
                    return;
                }
            }
        }
        EXPECT_EQ(used, (width % 8 == 0 ? 0u : 1u << (width % 8)) + (width > 8 && width % 8 != 0 ? 256u : 0u));
    }
}

TEST(JoinTable, Examples) {
    JoinTable table;
    table.build(11);  // rows of 3 bits and of 8
    EXPECT_EQ(table.join(0b1101, 0b101), 0b110101);
    EXPECT_EQ(table.join(0b1101, 1), 0b1101);  // the empty string joins to nothing
    EXPECT_EQ(table.join(511, 255), 65535);    // 8 + 7 ones: the largest entry
    EXPECT_EQ(table.join(256, 128), 32768);    // 15 zeros
    EXPECT_EQ(table.join(0b1'1010'0101, 0b1'011), 0b1'1010'0101'011);
}

}  // namespace
