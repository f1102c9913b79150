// Tests of the reduction to eight rows and the order of the video service calls,
// against the recording stand-in of the video services. The table's contents are
// checked where they show: against the default definition file's pictures and in the
// fonts read back on emulated machines (tests/glyphfont/glyph_table.py reads them).
#include "glyphfont/screen_glyph.h"

#include "glyphfont/video_bios_recording.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Rows = std::array<std::uint8_t, 16>;

std::vector<std::uint8_t> reducedPattern(const Rows& rows) {
    std::vector<std::uint8_t> pattern(16, 0);
    for (int row = 0; row < 8; ++row) pattern[row] = rows[2 * row + 1];
    return pattern;
}

TEST(PrepareScreen, SetsModeThreeLoadsTheRomFontThenOneGlyphPerCall) {
    videoCalls.clear();
    prepareScreen();
    ASSERT_EQ(videoCalls.size(), 18u);
    EXPECT_EQ(videoCalls[0].service, VideoService::setMode);
    EXPECT_EQ(videoCalls[0].mode, 3);
    EXPECT_EQ(videoCalls[1].service, VideoService::loadRomFont8x8);
    EXPECT_EQ(videoCalls[1].block, 0);
    for (int entry = 0; entry < 16; ++entry) {
        SCOPED_TRACE(entry + 1);
        const VideoCall& call = videoCalls[2 + entry];
        EXPECT_EQ(call.service, VideoService::loadUserPatterns);
        EXPECT_EQ(call.block, 0);
        EXPECT_EQ(call.bytesPerPattern, 16);
        EXPECT_EQ(call.count, 1);
        EXPECT_EQ(call.firstCode, ScreenGlyphTable[entry].code);
        // Rows 2, 4, ..., 16 of the stored glyph, then eight zero rows.
        EXPECT_EQ(call.patterns, reducedPattern(std::to_array(ScreenGlyphTable[entry].rows)));
    }
}

// The worked examples and the two edge cases of the reduction, spelled out.
TEST(LoadGlyphs, ReducesToEveryEvenRow) {
    struct Case {
        std::uint8_t code;
        std::vector<std::uint8_t> firstEightRows;
    };
    const Case cases[] = {
        {0x2F, {0x30, 0x60, 0xC0, 0x81, 0x03, 0x06, 0x0C, 0x18}},
        {0xB4, {0x30, 0x60, 0xC0, 0x80, 0xC0, 0x60, 0x30, 0x18}},
        {0xC4, {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},  // stroke in row 4 only
        {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    videoCalls.clear();
    loadGlyphs();
    ASSERT_EQ(videoCalls.size(), 16u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        bool found = false;
        for (const VideoCall& call : videoCalls) {
            if (call.firstCode != c.code) continue;
            found = true;
            ASSERT_EQ(call.patterns.size(), 16u);
            EXPECT_EQ(std::vector<std::uint8_t>(call.patterns.begin(), call.patterns.begin() + 8), c.firstEightRows);
        }
        EXPECT_TRUE(found);
    }
}

TEST(LoadGlyph, HandsTheGivenBlockAndAllSixteenRowsToOneCall) {
    const ScreenGlyph glyph{0x41, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    videoCalls.clear();
    loadGlyph(2, glyph);
    ASSERT_EQ(videoCalls.size(), 1u);
    EXPECT_EQ(videoCalls[0].block, 2);
    EXPECT_EQ(videoCalls[0].firstCode, 0x41);
    EXPECT_EQ(videoCalls[0].count, 1);
    EXPECT_EQ(videoCalls[0].patterns,
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

}  // namespace
