// The first pass and the canvas size.
#include "render/canvas_geometry.h"

#include <gtest/gtest.h>

#include "tests/support/temp_file.h"
#include "text_buffer.h"
#include "io/text_reader.h"

namespace {

CanvasGeometry measure(const std::string& bytes) {
    ioResult = 0;
    TextReader text;
    text.name = writeTestFile("measure.txt", bytes);
    attachTextBuffer(text, textBufferSize);
    text.open();
    CanvasGeometry geometry;
    measureText(text, geometry);
    text.close();
    return geometry;
}

struct MeasureCase {
    std::string text;
    std::uint64_t columns;
    std::uint64_t lines;
};

TEST(MeasureText, ColumnsAndLines) {
    // clang-format off
    const MeasureCase cases[] = {
        {"", 0, 0},
        {"\x1A" "abc\r\n", 0, 0},
        {"ab", 2, 1},
        {"ab\r\n", 2, 1},
        {"ab\r\n\r\n", 2, 2},
        {"ab\rcd", 2, 2},
        {"\r\n\r\n\r\n", 0, 3},
        {"a\tb\r\nlonger\r\nx", 6, 3},        // a tab is one column after a CR
        {"one\r\ntwo\nthree\n", 10, 2},       // after a CR a lone LF is a column
        {"one\ntwo\r\nthree\rx", 5, 4},        // after an LF, CR, CR LF and LF end lines
        {"abc\x1A" "defgh\r\nij", 3, 1},      // the end mark ends line and text
        {std::string(70000, 'x') + "\r\n", 70000, 1},  // exact, no 16-bit wrap
    };
    // clang-format on
    for (const MeasureCase& c : cases) {
        const CanvasGeometry g = measure(c.text);
        EXPECT_EQ(g.textColumns, c.columns) << c.text.substr(0, 20);
        EXPECT_EQ(g.textLines, c.lines) << c.text.substr(0, 20);
    }
}

// Geometry for the given counts and font values; the FatalError code or 0.
int geometryFor(std::uint64_t columns, std::uint64_t lines, CellPitch pitch, FontExtent extent, std::uint32_t dotWidth,
                std::uint32_t dotHeight, CanvasGeometry& g) {
    CellFont font;
    font.pitch = pitch;
    font.extent = extent;
    font.dotWidth = dotWidth;
    font.dotHeight = dotHeight;
    g = CanvasGeometry{};
    g.textColumns = columns;
    g.textLines = lines;
    try {
        computeCanvasGeometry(font, g);
    } catch (const FatalError& error) {
        return error.code;
    }
    return 0;
}

TEST(ComputeCanvasGeometry, WorkedExample) {
    CanvasGeometry g;
    ASSERT_EQ(geometryFor(40, 12, {2, 3}, {-1, 1, -1, 1}, 4, 6, g), 0);
    EXPECT_EQ(g.widthCells, 81u);
    EXPECT_EQ(g.heightCells, 36u);
    EXPECT_EQ(g.widthDots, 324u);
    EXPECT_EQ(g.heightDots, 216u);
}

struct GeometryCase {
    std::uint64_t columns, lines;
    CellPitch pitch;
    FontExtent extent;
    std::uint32_t dotWidth, dotHeight;
    int code;
    std::uint32_t widthCells, heightCells;
};

TEST(ComputeCanvasGeometry, EmptyTextsBoundsAndRefusals) {
    // clang-format off
    const GeometryCase cases[] = {
        {0, 0, {1, 1}, {0, 0, 0, 0}, 1, 1, 201, 0, 0},      // empty text, default pitches
        {0, 0, {0, 1}, {0, 0, 0, 0}, 1, 1, 201, 0, 0},      // width accepted, height refused
        {0, 0, {0, 0}, {-1, 2, -3, 0}, 1, 1, 0, 4, 4},      // both pitches 0: the extent
        {0, 5, {1, 1}, {0, 0, 0, 0}, 1, 1, 201, 0, 0},      // empty lines only
        {1, 1, {1, 1}, {0, 0, 0, 0}, 1, 1, 0, 1, 1},
        {9999, 7, {0, 0}, {0, 0, 0, 0}, 1, 1, 0, 1, 1},     // pitch 0: one character's box
        {65535, 1, {1, 1}, {0, 0, 0, 0}, 1, 1, 0, 65535, 1},
        {65536, 1, {1, 1}, {0, 0, 0, 0}, 0, 1, 201, 0, 0},
        {1, 65535, {1, 1}, {0, 0, 0, 0}, 1, 1, 0, 1, 65535},
        {1, 65536, {1, 1}, {0, 0, 0, 0}, 1, 1, 201, 0, 0},
        {257, 1, {255, 1}, {0, 0, 0, 0}, 0, 0, 0, 65281, 1},     // 255 x 256 + 1
        {258, 1, {255, 1}, {0, 0, 0, 0}, 0, 0, 201, 0, 0},       // 255 x 257 + 1 = 65536
        {13107, 1, {1, 1}, {0, 0, 0, 0}, 5, 1, 0, 13107, 1},     // 65535 dots wide
        {8191, 1, {1, 1}, {-1, 0, 0, 0}, 8, 1, 201, 0, 0},       // 65536 dots wide
        {1, 13107, {1, 1}, {0, 0, 0, 0}, 0, 5, 0, 1, 13107},     // 65535 dots high
        {1, 13108, {1, 1}, {0, 0, 0, 0}, 0, 5, 201, 0, 0},
        {8192, 65536, {1, 1}, {0, 0, 0, 0}, 9, 1, 201, 0, 0},    // the width in cells is tested first
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const GeometryCase& c = cases[i];
        CanvasGeometry g;
        const int code = geometryFor(c.columns, c.lines, c.pitch, c.extent, c.dotWidth, c.dotHeight, g);
        EXPECT_EQ(code, c.code) << "case " << i;
        if (code == 0) {
            EXPECT_EQ(g.widthCells, c.widthCells) << "case " << i;
            EXPECT_EQ(g.heightCells, c.heightCells) << "case " << i;
            EXPECT_EQ(g.widthDots, c.widthCells * c.dotWidth) << "case " << i;
            EXPECT_EQ(g.heightDots, c.heightCells * c.dotHeight) << "case " << i;
        }
    }
}

// The writers' record: the size, and one character or line advance per 1/20 inch from the
// definition file's pitches, never from the band rows drawn after the last line.
TEST(DescribeImage, SizeAndResolution) {
    CellFont font;
    font.pitch = {255, 2};
    font.dotWidth = 15;
    font.dotHeight = 7;
    CanvasGeometry g;
    g.widthDots = 13;
    g.heightDots = 20;
    g.heightCells = 99;
    const ImageDescription image = describeImage(g, font);
    EXPECT_EQ(image.widthDots, 13u);
    EXPECT_EQ(image.heightDots, 20u);
    EXPECT_EQ(image.hDotsPerInch, 76500u);  // exact; the PCX header keeps 10,964
    EXPECT_EQ(image.vDotsPerInch, 280u);
}

}  // namespace

// The ink is the dot value other than the paper's, which is the top left dot that a
// cell of sum 0 shows: its set's first row, or blankRow when that set has no rows.
TEST(DescribeImage, TheInkIsTheValueOtherThanTheEmptyCellsTopLeftDot) {
    struct InkCase {
        const char* name;
        std::vector<PatternRow> emptyCellRows;  // rows of the set of cell sum 0, ending in 0
        PatternRow blankRow;
        std::uint32_t inkDot;
    };
    const std::vector<InkCase> cases = {
        {"white paper, as the shipped files", {0b1111, 0b1111, 0}, 0b1000, 0},
        {"black paper", {0b1000, 0b1000, 0}, 0b1000, 1},
        {"only the top left dot counts", {0b1011, 0b1111, 0}, 0b1000, 1},
        {"a set without rows shows blankRow", {0}, 0b1000, 1},
        {"a set without rows under invert", {0}, 0b1111, 0},
    };
    for (const InkCase& c : cases) {
        SCOPED_TRACE(c.name);
        CellFont font;
        font.dotWidth = 3;
        font.dotHeight = 2;
        font.blankRow = c.blankRow;
        font.patternSetTable = {PatternSet{{0b1000, 0}}, PatternSet{c.emptyCellRows}};
        font.codeMap[0] = 1;
        EXPECT_EQ(describeImage(CanvasGeometry{}, font).inkDot, c.inkDot);
    }
}
