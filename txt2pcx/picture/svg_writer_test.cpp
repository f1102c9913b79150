// The SVG writer: scanlines handed over from right to left come back as the same dots
// when the document's rectangles are painted; the document's exact text for a small
// picture; files that cannot be written.
#include "picture/svg_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/pcx_test_support.h"

using namespace pcx_test;

namespace {

// A picture as its scanlines' bytes, leftmost dot in the top bit, fill dots 0.
using Scanlines = std::vector<std::vector<std::uint8_t>>;

std::string fileText(const std::string& name) {
    const std::vector<std::uint8_t> bytes = fileBytes(name);
    return std::string(bytes.begin(), bytes.end());
}

// Writes the picture through the writer, each scanline from its rightmost byte, a
// stretch of equal bytes as one putRepeated; returns the document.
std::string writeSvg(const Scanlines& lines, std::uint32_t widthDots, std::uint32_t inkDot) {
    CleanRun clean;
    const std::string svgName = testFolder() + "/picture.svg";
    const std::string textName = "plan.txt";
    SvgWriter writer;
    writer.open(svgName, textName,
                ImageDescription{widthDots, static_cast<std::uint32_t>(lines.size()), 160, 160, inkDot});
    EXPECT_EQ(currentFileName, &textName);
    for (const std::vector<std::uint8_t>& bytes : lines) {
        SvgLine line = writer.beginLine();
        std::size_t end = bytes.size();
        while (end > 0) {
            std::size_t start = end - 1;
            while (start > 0 && bytes[start - 1] == bytes[end - 1]) --start;
            if (end - start == 1) {
                line.putByte(bytes[start]);
            } else {
                line.putRepeated(bytes[start], static_cast<std::uint32_t>(end - start));
            }
            end = start;
        }
        writer.endLine(line);
    }
    EXPECT_EQ(currentFileName, &textName);
    writer.close();
    EXPECT_EQ(currentFileName, &svgName);
    return fileText(svgName);
}

int readNumber(const std::string& text, std::size_t& at) {
    std::size_t used = 0;
    const int value = std::stoi(text.substr(at, 12), &used);
    at += used;
    return value;
}

// What the document shows, one value per dot, read back by painting its rectangles
// on the paper: every path holds "m dx dy h w v h h -w" rectangles only, as written;
// the ink's colour is the document's fill.
struct Painted {
    std::uint32_t width = 0, height = 0;
    std::string paper, ink;
    std::vector<std::vector<std::uint8_t>> dots;  // 1 where a rectangle covers the dot
    std::size_t paths = 0;
};

Painted paint(const std::string& svg, std::uint32_t width, std::uint32_t height) {
    Painted picture{width, height, "", "",
                    std::vector<std::vector<std::uint8_t>>(height, std::vector<std::uint8_t>(width, 0))};
    const std::size_t rect = svg.find("<rect ");
    const std::size_t fill = svg.find("fill=\"", rect) + 6;
    picture.paper = svg.substr(fill, 4);
    picture.ink = svg.substr(svg.find(" fill=\"") + 7, 4);
    for (std::size_t at = svg.find("<path d=\""); at != std::string::npos; at = svg.find("<path d=\"", at)) {
        ++picture.paths;
        at += 9;
        int x = 0, y = 0;
        while (svg[at] != '"') {
            EXPECT_EQ(svg[at++], 'm');
            x += readNumber(svg, at);
            if (svg[at] == ' ') ++at;
            y += readNumber(svg, at);
            EXPECT_EQ(svg[at++], 'h');
            const int w = readNumber(svg, at);
            EXPECT_EQ(svg[at++], 'v');
            const int h = readNumber(svg, at);
            EXPECT_EQ(svg[at++], 'h');
            EXPECT_EQ(readNumber(svg, at), -w);
            EXPECT_GT(w, 0);
            EXPECT_GT(h, 0);
            for (int row = y; row < y + h; ++row) {
                for (int column = x; column < x + w; ++column) {
                    if (row < 0 || column < 0 || row >= static_cast<int>(height) || column >= static_cast<int>(width)) {
                        ADD_FAILURE() << "a rectangle outside the picture";
                        return picture;
                    }
                    EXPECT_EQ(picture.dots[row][column], 0) << "rectangles overlap at " << column << ", " << row;
                    picture.dots[row][column] = 1;
                }
            }
            y += h;
        }
    }
    return picture;
}

// Where two pictures differ first, or "" when they are the same.
std::string firstDifference(const std::vector<std::vector<std::uint8_t>>& shown,
                            const std::vector<std::vector<std::uint8_t>>& expected) {
    if (shown.size() != expected.size()) return "a different height";
    for (std::size_t y = 0; y < shown.size(); ++y) {
        if (shown[y].size() != expected[y].size()) return "a different width";
        for (std::size_t x = 0; x < shown[y].size(); ++x)
            if (shown[y][x] != expected[y][x]) return "dot " + std::to_string(x) + ", " + std::to_string(y);
    }
    return "";
}

// The dot values as the PCX file holds them, without the fill.
std::vector<std::vector<std::uint8_t>> dotsOf(const Scanlines& lines, std::uint32_t width) {
    std::vector<std::vector<std::uint8_t>> dots;
    for (const std::vector<std::uint8_t>& bytes : lines) {
        std::vector<std::uint8_t>& row = dots.emplace_back();
        for (std::uint32_t x = 0; x < width; ++x) row.push_back((bytes[x / 8] >> (7 - x % 8)) & 1);
    }
    return dots;
}

// Scanlines that repeat or change a little from one to the next, so that rectangles
// grow down and end anywhere: bytes of all paper, all ink, or any dots, in stretches.
Scanlines randomPicture(std::mt19937& random, std::uint32_t width, std::uint32_t height) {
    const std::uint32_t bytesPerLine = (width + 7) / 8;
    const std::uint8_t fillMask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
    Scanlines lines;
    std::vector<std::uint8_t> bytes(bytesPerLine, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const int changes = random() % 4 == 0 ? 0 : static_cast<int>(random() % 4);
        for (int k = 0; k < changes && bytesPerLine > 0; ++k) {
            const std::uint32_t at = random() % bytesPerLine;
            const std::uint32_t length = 1 + random() % (bytesPerLine - at);
            const std::uint32_t kind = random() % 3;
            const std::uint8_t value = kind == 0 ? 0x00 : kind == 1 ? 0xFF : static_cast<std::uint8_t>(random());
            for (std::uint32_t i = at; i < at + length; ++i) bytes[i] = value;
        }
        if (bytesPerLine > 0) bytes.back() &= fillMask;
        lines.push_back(bytes);
    }
    return lines;
}

TEST(SvgWriter, TheRectanglesCoverExactlyTheInkDots) {
    std::mt19937 random(19);
    for (const std::uint32_t width : {1u, 7u, 8u, 9u, 15u, 16u, 20u, 61u, 64u, 203u}) {
        for (const std::uint32_t inkDot : {0u, 1u}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", ink " + std::to_string(inkDot));
            const Scanlines lines = randomPicture(random, width, 40);
            const Painted picture = paint(writeSvg(lines, width, inkDot), width, 40);
            std::vector<std::vector<std::uint8_t>> expected = dotsOf(lines, width);
            for (auto& row : expected)
                for (auto& dot : row) dot = dot == inkDot;
            EXPECT_EQ(firstDifference(picture.dots, expected), "");
            EXPECT_EQ(picture.paper, inkDot == 1 ? "#000" : "#fff");
            if (picture.paths > 0) {
                EXPECT_EQ(picture.ink, inkDot == 1 ? "#fff" : "#000");
            }
        }
    }
}

// Ink and paper at the first and the last dot, all ink, no ink: each with the ink as 1
// and as 0, where the fill dots beyond the last are 0 all the same.
TEST(SvgWriter, RunsAtTheEdgesOfTheScanline) {
    struct EdgeCase {
        const char* name;
        std::uint32_t width;
        Scanlines lines;
    };
    const std::vector<EdgeCase> cases = {
        {"ink at both ends", 20, {{0x80, 0x00, 0x10}, {0x80, 0x00, 0x10}, {0xC0, 0x00, 0x30}}},
        {"one dot", 1, {{0x80}, {0x00}, {0x80}}},
        {"all 1", 13, {{0xFF, 0xF8}, {0xFF, 0xF8}}},
        {"all 0", 13, {{0x00, 0x00}, {0x00, 0x00}}},
        {"alternate dots", 9, {{0xAA, 0x80}, {0x55, 0x00}}},
        {"no dots", 0, {{}, {}}},
    };
    for (const EdgeCase& c : cases) {
        for (const std::uint32_t inkDot : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + ", ink " + std::to_string(inkDot));
            const std::string svg = writeSvg(c.lines, c.width, inkDot);
            const Painted picture = paint(svg, c.width, static_cast<std::uint32_t>(c.lines.size()));
            std::vector<std::vector<std::uint8_t>> expected = dotsOf(c.lines, c.width);
            bool anyInk = false;
            for (auto& row : expected) {
                for (auto& dot : row) {
                    dot = dot == inkDot;
                    anyInk = anyInk || dot;
                }
            }
            EXPECT_EQ(firstDifference(picture.dots, expected), "");
            // No ink, no path: the document is the paper alone.
            EXPECT_EQ(picture.paths, anyInk ? 1u : 0u);
        }
    }
}

TEST(SvgWriter, TheDocumentOfASmallPicture) {
    // 16 x 5 dots, ink 0: a run of 3 dots that widens to 5 in the third scanline, and
    // the last dot in the last two. Each rectangle is written when it ends.
    const Scanlines lines = {{0xE3, 0xFF}, {0xE3, 0xFF}, {0xE0, 0xFF}, {0xFF, 0xFE}, {0xFF, 0xFE}};
    EXPECT_EQ(writeSvg(lines, 16, 0),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"16px\" height=\"5px\" "
              "viewBox=\"0 0 16 5\" shape-rendering=\"crispEdges\" fill=\"#000\">\n"
              "<rect width=\"16\" height=\"5\" fill=\"#fff\"/>\n"
              "<path d=\"m3 0h3v2h-3m0 0h5v1h-5m12 0h1v2h-1\"/>\n"
              "</svg>\n");
}

// A picture of many small rectangles is split into paths of about a megabyte each;
// every path starts again from 0 0.
TEST(SvgWriter, ALongPathIsSplit) {
    Scanlines lines;
    for (int y = 0; y < 500; ++y) lines.push_back(std::vector<std::uint8_t>(128, y % 2 == 0 ? 0xAA : 0x55));
    const std::string svg = writeSvg(lines, 1024, 1);
    EXPECT_GT(svg.size(), std::size_t{2} << 20);  // about 12 characters a dot
    const Painted picture = paint(svg, 1024, 500);
    EXPECT_EQ(firstDifference(picture.dots, dotsOf(lines, 1024)), "");
    EXPECT_GE(picture.paths, 2u);
    EXPECT_LE(picture.paths, 4u);
}

TEST(SvgWriter, ANameThatCannotBeWrittenIsFatalAndNamesTheSvgFile) {
    struct FailureCase {
        std::string svgName;
        int code;
    };
    const std::vector<FailureCase> cases = {
        {testFolder() + "/no_such_directory/out.svg", 3},
        {"/dev/full", 101},  // the write of the document's start finds no room
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.svgName);
        CleanRun clean;
        const std::string textName = "plan.txt";
        SvgWriter writer;
        try {
            writer.open(c.svgName, textName, ImageDescription{8, 1, 160, 160, 1});
            ADD_FAILURE() << "open succeeded";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code, c.code);
            EXPECT_EQ(currentFileName, &c.svgName);
        }
        if (writer.file.handle != platform::noFile) platform::closeFile(writer.file.handle);
    }
}

}  // namespace
