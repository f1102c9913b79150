// The bit-joining table against the joining done by shifts.
#include "join_table.h"

#include <gtest/gtest.h>

namespace {

// Counts the bits after the leading 1 of a marked string: 0b101 gives 2, and 1, the empty string,
// gives 0.
unsigned lengthOf(unsigned marked) {
    unsigned bits = 0;
    while (marked >> (bits + 1)) ++bits;
    return bits;
}

TEST(JoinTable, EveryEntryIsTheFirstStringFollowedByTheSecond) {
    for (unsigned n = 0; n <= 8; ++n) {
        SCOPED_TRACE(n);
        JoinTable table;
        table.build(n);
        // Row 0 and column 0 are counted too, though unused: n = 0 gives 512 entries.
        EXPECT_EQ(table.entries.size(), (2u << n) * 256);
        for (unsigned k = 1; k < 2u << n; ++k)
            for (unsigned l = 1; l <= 255; ++l) {
                const unsigned lBits = lengthOf(l);
                // Only l loses its marker, as k's stays the leading 1: for 0b1101 and 0b101,
                // 0b110100 | 0b01 = 0b110101.
                const unsigned expected = k << lBits | (l - (1u << lBits));
                if (table.join(k, l) != expected) {
                    ADD_FAILURE() << "k " << k << " l " << l << ": " << table.join(k, l) << " != " << expected;
                    // One wrong entry ends the test, so a bad table does not report thousands.
                    return;
                }
            }
    }
}

TEST(JoinTable, CellsWiderThanEightDotsGetTheTableOfEight) {
    JoinTable eight, wide;
    eight.build(8);
    // Without the cap at 8, this would ask for 2^40 entries.
    wide.build(31);
    EXPECT_EQ(wide.entries, eight.entries);
}

TEST(JoinTable, Examples) {
    JoinTable table;
    table.build(8);
    EXPECT_EQ(table.join(0b1101, 0b101), 0b110101);
    EXPECT_EQ(table.join(1, 0b10110), 0b10110);  // the empty string joins to nothing
    EXPECT_EQ(table.join(0b10110, 1), 0b10110);
    EXPECT_EQ(table.join(511, 255), 65535);  // 8 + 7 ones: the largest entry
    EXPECT_EQ(table.join(256, 128), 32768);  // 15 zeros
}

}  // namespace
