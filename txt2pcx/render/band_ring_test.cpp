// The band ring and the second pass: texts in, band rows of cell sums out. Every band
// row is packed with a font whose 16-dot cells spell out their own sum, so a decoded
// scanline reads back as the sums of its band row.
#include "render/band_ring.h"

#include <gtest/gtest.h>

#include "render/canvas_geometry.h"
#include "tests/support/pcx_test_support.h"
#include "render/render_text.h"
#include "text_buffer.h"
#include "io/text_reader.h"

using namespace pcx_test;

namespace {

using Rows = std::vector<std::vector<CellCode>>;

constexpr unsigned spelledSums = 64;  // sums 0..63 read back; anything else as 0

// One set per sum: set s is one row of 16 dots holding s.
CellFont sumFont(unsigned hPitch, unsigned vPitch) {
    std::vector<std::vector<std::string>> sets;
    for (unsigned s = 0; s < spelledSums; ++s) {
        std::string dots;
        for (int bit = 15; bit >= 0; --bit) dots += (s >> bit) & 1 ? '1' : '0';
        sets.push_back({dots});
    }
    CellFont font = fontOf(16, sets);
    font.pitch.hPitch = static_cast<std::uint8_t>(hPitch);
    font.pitch.vPitch = static_cast<std::uint8_t>(vPitch);
    return font;
}

// Defines a glyph and grows the extent around it, as the loader does.
void addGlyph(CellFont& font, char c, int xMin, int xMax, int yMin, int yMax, std::vector<CellCode> cells) {
    Glyph& glyph = font.glyphTable[static_cast<std::uint8_t>(c)];
    glyph = Glyph{static_cast<std::int8_t>(xMin), static_cast<std::int8_t>(xMax), static_cast<std::int8_t>(yMin),
                  static_cast<std::int8_t>(yMax), std::move(cells)};
    FontExtent& e = font.extent;
    e.xMin = std::min<std::int8_t>(e.xMin, glyph.xMin);
    e.xMax = std::max<std::int8_t>(e.xMax, glyph.xMax);
    e.yMin = std::min<std::int8_t>(e.yMin, glyph.yMin);
    e.yMax = std::max<std::int8_t>(e.yMax, glyph.yMax);
}

// Gives a code point a glyph of its own, as a #U+ record does.
void addPointGlyph(CellFont& font, char32_t codePoint, int xMax, std::vector<CellCode> cells) {
    const auto code = static_cast<DrawnCode>(firstPointCode + font.pointGlyphs.size());
    font.pointGlyphs.push_back(Glyph{0, static_cast<std::int8_t>(xMax), 0, 0, std::move(cells)});
    font.codePoints.set(codePoint, code);
    font.extent.xMax = std::max<std::int8_t>(font.extent.xMax, static_cast<std::int8_t>(xMax));
}

Rows sumsOf(const std::vector<std::vector<std::uint8_t>>& lines) {
    Rows rows;
    for (const auto& line : lines) {
        std::vector<CellCode>& row = rows.emplace_back();
        for (std::size_t i = 0; i + 1 < line.size(); i += 2)
            row.push_back(static_cast<CellCode>(line[i] << 8 | line[i + 1]));
    }
    return rows;
}

// Both passes over a text, the way the driver runs them; secondText, when given,
// replaces the file between the passes.
struct RenderResult {
    CanvasGeometry geometry;
    Rows rows;
};

RenderResult render(const CellFont& font, const std::string& textBytes, const std::string* secondText = nullptr,
                    std::size_t bufferSize = textBufferSize) {
    CleanRun clean;
    const std::string textName = writeTestFile("ring_text.txt", textBytes);
    TextReader text;
    text.name = textName;
    attachTextBuffer(text, bufferSize);
    text.open();
    checkIoResult();
    RenderResult result;
    measureText(text, result.geometry);
    computeCanvasGeometry(font, result.geometry);
    if (secondText) writeTestFile("ring_text.txt", *secondText);

    BandRing ring;
    createBandRing(ring, result.geometry.widthCells, font.extent);
    text.rewind();
    checkIoResult();
    PackingRig rig(scratchName("ring"), font, result.geometry.widthCells, result.geometry.heightCells);
    renderText(text, result.geometry, font, ring, rig.packer, rig.picture);
    closeAndRelease(text);
    result.rows = sumsOf(finish(rig));
    EXPECT_EQ(ring.ringOffset, static_cast<int>(result.geometry.heightCells % ring.ringHeight));
    return result;
}

TEST(BandRing, TheLookupRepeatsItsRowsAboveYMax) {
    BandRing ring;
    createBandRing(ring, 4, FontExtent{0, 0, -1, 1});
    EXPECT_EQ(ring.ringHeight, 3);
    EXPECT_EQ(ring.rowAt(2), ring.rowAt(-1));
    EXPECT_EQ(ring.rowAt(3), ring.rowAt(0));
    EXPECT_NE(ring.rowAt(-1), ring.rowAt(0));
    EXPECT_NE(ring.rowAt(0), ring.rowAt(1));
    EXPECT_EQ(ring.rows.size(), 3u);
    EXPECT_EQ(ring.rows[0], std::vector<CellCode>(5, 0));

    // The widest extent fills the whole table: indices -90..270.
    BandRing widest;
    createBandRing(widest, 1, FontExtent{0, 0, -90, 90});
    EXPECT_EQ(widest.ringHeight, 181);
    EXPECT_EQ(widest.rowAt(270), widest.rowAt(89));
    EXPECT_EQ(widest.rowAt(91), widest.rowAt(-90));
}

TEST(BandRing, TheWorkedExampleOfTwoLinesInAThreeRowRing) {
    CleanRun clean;
    CellFont font = sumFont(1, 2);
    addGlyph(font, 'a', 0, 0, -1, 1, {1, 2, 3});
    addGlyph(font, 'b', 0, 0, -1, 1, {10, 20, 30});
    BandRing ring;
    createBandRing(ring, 1, font.extent);
    PackingRig rig(scratchName("worked_ring"), font, 1, 5);

    stampGlyph(ring, font.glyphTable['a'], 1);
    noteStampedLine(ring, 1);
    EXPECT_EQ(ring.ringOffset, 0);
    emitBandRows(ring, 2, rig.packer, rig.picture);
    EXPECT_EQ(ring.ringOffset, 2);
    stampGlyph(ring, font.glyphTable['b'], 1);  // C still holds 3 from line 1
    noteStampedLine(ring, 1);
    EXPECT_EQ(ring.rowAt(1)[1], 13);
    emitBandRows(ring, 3, rig.packer, rig.picture);
    EXPECT_EQ(ring.ringOffset, 2);
    for (const auto& row : ring.rows) EXPECT_EQ(row, std::vector<CellCode>(2, 0)) << "emitted rows are cleared";
    EXPECT_EQ(sumsOf(finish(rig)), (Rows{{1}, {2}, {13}, {20}, {30}}));
}

struct RenderCase {
    const char* name;
    unsigned hPitch, vPitch;
    std::string text;
    Rows expected;
};

TEST(RenderText, GlyphsOfCodePointsBeforeTheirStandIns) {
    CellFont font = sumFont(1, 1);
    addGlyph(font, 'a', 0, 0, 0, 0, {1});
    addGlyph(font, '\xDA', 0, 0, 0, 0, {2});  // ┌, which stands in for ╭ without its own
    addGlyph(font, '\xBF', 0, 0, 0, 0, {3});  // ┐, for ╮
    addGlyph(font, '?', 0, 0, 0, 0, {4});
    addPointGlyph(font, 0x256D, 1, {10, 20});
    addPointGlyph(font, 0x4E2D, 1, {11, 12});
    addPointGlyph(font, 0xE9, 0, {13});
    // ╭ adds 20 into the 'a' after it; 中 covers its two columns; e U+0301 is é; ╮ has no
    // glyph of its own and 😀 no stand-in.
    const RenderResult result = render(font,
                                       "\u256Da\u4E2D\u256E"
                                       "e\u0301\U0001F600a\n");
    EXPECT_EQ(result.geometry.textColumns, 9u);
    EXPECT_EQ(result.rows, (Rows{{10, 21, 11, 12, 3, 13, 4, 4, 1, 0}}));
}

TEST(RenderText, PitchesOverlapsAndWraps) {
    // 'a' and 'b' are one cell wide and one tall; 't' is one wide and three tall (rows
    // -1..1); 'x' holds the largest code, so that the sums of 'x' and 'a' (or 'c') carry
    // past 24 bits, 2^24 and 2^24 + 5.
    auto fontFor = [](const RenderCase& c) {
        CellFont font = sumFont(c.hPitch, c.vPitch);
        addGlyph(font, 'a', 0, 0, 0, 0, {1});
        addGlyph(font, 'b', 0, 0, 0, 0, {2});
        addGlyph(font, 'c', 0, 0, 0, 0, {3});
        addGlyph(font, 'x', 0, 0, 0, 0, {cellCodeLimit});
        return font;
    };
    const std::vector<RenderCase> cases = {
        {"one line, one character", 1, 1, "a", {{1}}},
        {"vPitch 0 adds every line into the same rows", 1, 0, "a\r\nb\r\nab", {{4, 2}}},
        {"vPitch above ringHeight leaves zero rows between lines", 1, 3, "a\r\nb", {{1}, {0}, {0}, {2}}},
        {"vPitch equal to ringHeight", 1, 1, "ab\r\nba", {{1, 2}, {2, 1}}},
        {"an empty line still emits its rows", 1, 1, "a\r\n\r\nb\r\n", {{1}, {0}, {2}}},
        {"hPitch 0 adds every character into the same cells", 0, 1, "abc\r\nc", {{6}, {3}}},
        {"hPitch wider than the glyphs", 3, 1, "ab\r\nb", {{1, 0, 0, 2}, {2, 0, 0, 0}}},
        {"undefined characters stamp nothing but advance the pen", 1, 1, "a?b\tc", {{1, 0, 2, 0, 3}}},
        {"lone LFs after a CR are characters", 1, 1, "a\r\na\nb", {{1, 0, 0}, {1, 0, 2}}},
        {"sums past the map draw as the sum modulo 32768", 0, 1, "xa\r\nxcc", {{0}, {5}}},
        {"short lines leave zeros to their right", 1, 1, "abc\r\nb\r\n", {{1, 2, 3}, {2, 0, 0}}},
        // clang-format off
        {"the text ends at the end mark", 1, 1, "ab\r\nb\x1a" "abc\r\n", {{1, 2}, {2, 0}}},
        // clang-format on
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RenderResult result = render(fontFor(c), c.text);
        EXPECT_EQ(result.rows, c.expected);
        EXPECT_EQ(result.rows.size(), result.geometry.heightCells);
    }
}

TEST(RenderText, TallGlyphsShareRowsWhenVPitchIsBelowRingHeight) {
    CellFont font = sumFont(1, 1);
    addGlyph(font, 't', 0, 0, -1, 1, {1, 2, 4});
    addGlyph(font, 'w', -1, 1, 0, 0, {8, 16, 32});  // reaches one cell either side
    // Three lines one row apart in a ring of three rows: each canvas row but the first
    // two and last two holds all three glyph rows.
    RenderResult result = render(font, "t\r\nt\r\nt");
    EXPECT_EQ(result.rows, (Rows{{0, 1, 0}, {0, 3, 0}, {0, 7, 0}, {0, 6, 0}, {0, 4, 0}}));

    // The pen starts at 1 - xMin: column 2 here. 'w' spills into its neighbours.
    result = render(font, "ww\r\ntw");
    EXPECT_EQ(result.rows, (Rows{{0, 0, 0, 0}, {8, 25, 48, 32}, {0, 10, 16, 32}, {0, 4, 0, 0}}));
}

TEST(RenderText, AnEmptyTextWithBothPitchesZeroWritesTheRowsItsHeaderAnnounces) {
    CellFont font = sumFont(0, 0);
    addGlyph(font, 't', -1, 0, -1, 1, {1, 2, 3, 4, 5, 6});
    // clang-format off
    for (const std::string text : {"", "\x1a" "tt"}) {
        // clang-format on
        const RenderResult result = render(font, text);
        EXPECT_EQ(result.geometry.textLines, 0u);
        EXPECT_EQ(result.geometry.heightCells, 3u);
        EXPECT_EQ(result.rows, (Rows{{0, 0}, {0, 0}, {0, 0}}));
    }
}

TEST(RenderText, ATextChangedBetweenThePassesIsDrawnOnlyWithinItsMeasuredSize) {
    CellFont font = sumFont(1, 1);
    addGlyph(font, 'a', 0, 0, 0, 0, {1});
    addGlyph(font, 'b', 0, 0, 0, 0, {2});
    // Grown: longer lines and more of them; only the first 2 characters of the first 2
    // lines are drawn.
    const std::string grown = "bbaaaaaaaaaaaaaaaaaaaa\r\nabab\r\naaaa\r\n";
    RenderResult result = render(font, "ab\r\nb", &grown);
    EXPECT_EQ(result.rows, (Rows{{2, 2}, {1, 2}}));
    // Shrunk: missing lines and characters are drawn empty.
    const std::string shrunk = "b";
    result = render(font, "ab\r\nb", &shrunk);
    EXPECT_EQ(result.rows, (Rows{{2, 0}, {0, 0}}));
}

// The second pass takes the plain bytes of a line as runs straight from the buffer, and
// everything else one code at a time: the rows must not depend on where the buffer's
// refills fall. Each text runs through buffers of every size from 1 byte to the whole
// text, so that a refill falls at every offset: inside runs, on a CR LF, on a lone LF or
// CR, on a 26, on a tab, between a letter and the mark that composes with it, in the
// middle of a UTF-8 character.
TEST(RenderText, EveryBufferSizeGivesTheRowsOfTheWholeBuffer) {
    CellFont font = sumFont(1, 1);
    addGlyph(font, 'a', 0, 0, 0, 0, {1});
    addGlyph(font, 'b', 0, 0, 0, 0, {2});
    addGlyph(font, 'e', 0, 0, 0, 0, {3});
    addGlyph(font, 'o', 1, 1, -1, -1, {4});        // one cell, up and to the right
    addGlyph(font, 't', 0, 0, -1, 1, {8, 0, 16});  // two cells of three
    addGlyph(font, 'g', -1, 1, 0, 0, {1, 1, 1});   // three cells in a row
    addGlyph(font, 'z', 0, 0, 0, 0, {0});          // a cell of code 0
    addGlyph(font, '\x82', 0, 0, 0, 0, {5});       // e with an acute accent
    addGlyph(font, '\xC4', 0, 0, 0, 0, {6});       // a horizontal line
    addGlyph(font, '\t', 0, 0, 0, 0, {7});         // a tab drawn as itself
    addGlyph(font, '\n', 0, 0, 0, 0, {9});         // a lone LF drawn as itself
    std::vector<CellCode> big(81, 1);
    addGlyph(font, 'B', -4, 4, -4, 4, big);    // every cell of 9 x 9
    addPointGlyph(font, 0x256D, 1, {10, 1});   // ╭, and 1 into the cell on its right
    addPointGlyph(font, 0x4E2D, 1, {11, 12});  // 中 over its two columns
    addPointGlyph(font, 0xE9, 0, {13});        // é, precomposed or e U+0301
    addPointGlyph(font, 0x1F600, 1, {14, 15});
    const std::vector<std::string> texts = {
        "ab\tgo\r\nbt\nza\r\r\nabeB\r\n\x82\xC4tt",  // CR lines: tab and LF drawn as they are
        "ab\tgo\nbt\rza\r\n\nab\teBgo\n",            // LF lines: tabs to stops, CR ends a line
        "ab\xE2\x94\x80"
        "e\xCC\x81o\tt\r\nB\xC3\xA9ge\xCC\x81\r\n",  // UTF-8: a line, marks, a tab
        "abgo\r\nbt\x1a"
        "abc\r\n",  // the end mark in the middle
        // Glyphs of code points: 2, 3 and 4 bytes, composed, wide, beside plain runs.
        "a\xE2\x95\xAD"
        "ab\xE4\xB8\xAD"
        "e\xCC\x81"
        "b\xC3\xA9\xF0\x9F\x98\x80"
        "a\n\xE2\x95\xAD\xE2\x95\xAE\xE4\xB8\xAD\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        const RenderResult whole = render(font, text);
        EXPECT_GT(whole.rows.size(), 1u);
        for (std::size_t size = 1; size <= text.size(); ++size) {
            const RenderResult pieces = render(font, text, nullptr, size);
            EXPECT_EQ(pieces.geometry.textColumns, whole.geometry.textColumns) << "buffer of " << size;
            EXPECT_EQ(pieces.rows, whole.rows) << "buffer of " << size;
        }
    }
}

}  // namespace
