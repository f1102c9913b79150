// Helpers for the unit tests of the drawing pass: a scratch PCX file and a plain reading
// of what was written into it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fatal_error.h"
#include "tests/support/packing_rig.h"
#include "picture/pcx_writer.h"
#include "tests/support/temp_file.h"
#include "io/text_reader.h"

namespace pcx_test {

// In the test folder of this process: ctest runs the tests side by side.
inline std::string scratchName(const std::string& stem) { return testFolder() + "/" + stem + ".pcx"; }

inline std::vector<std::uint8_t> fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline unsigned word(const std::vector<std::uint8_t>& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

// The image data after the header, split into its encoded scanlines. The run-length
// items are cut where a scanline has bytesPerLine decoded bytes; a run that crossed that
// border would be a fault of the writer, and makes the test fail.
struct DecodedImage {
    std::vector<std::vector<std::uint8_t>> encodedLines;
    std::vector<std::vector<std::uint8_t>> lines;  // decoded, bytesPerLine bytes each
};

inline DecodedImage decodeImage(const std::vector<std::uint8_t>& bytes) {
    DecodedImage image;
    const unsigned bytesPerLine = word(bytes, 66);
    const unsigned heightDots = word(bytes, 10) + 1;
    std::size_t at = pcxHeaderSize;
    for (unsigned line = 0; line < (heightDots & 0xFFFF); ++line) {
        std::vector<std::uint8_t> encoded, decoded;
        while (decoded.size() < bytesPerLine && at < bytes.size()) {
            const std::uint8_t item = bytes[at++];
            encoded.push_back(item);
            if (item < 0xC0) {
                decoded.push_back(item);
                continue;
            }
            EXPECT_LT(at, bytes.size()) << "count byte without its data byte";
            if (at >= bytes.size()) break;
            const std::uint8_t data = bytes[at++];
            encoded.push_back(data);
            decoded.insert(decoded.end(), item - 0xC0u, data);
        }
        EXPECT_EQ(decoded.size(), bytesPerLine) << "scanline " << line;
        image.encodedLines.push_back(encoded);
        image.lines.push_back(decoded);
    }
    EXPECT_EQ(at, bytes.size()) << "bytes after the last scanline";
    return image;
}

// The process-wide values the writer touches, reset around each test.
struct CleanRun {
    CleanRun() { reset(); }
    ~CleanRun() { reset(); }
    static void reset() {
        ioResult = 0;
        currentFileName = nullptr;
    }
};

// A pattern row written as dots, '1' or '#' for a 1 dot: "10001" is 0b110001.
inline PatternRow rowOf(const std::string& dots) {
    PatternRow value = 1;
    for (char c : dots) value = 2 * value + (c == '1' || c == '#' ? 1 : 0);
    return value;
}

// A font of the given sets (each a list of rows of exactly dotWidth dots), set s drawn
// for code s; blankRow all 0, or all 1 for an inverted font.
inline CellFont fontOf(unsigned dotWidth, const std::vector<std::vector<std::string>>& sets, bool invert = false) {
    CellFont font;
    font.dotWidth = dotWidth;
    font.dotHeight = 0;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        PatternSet& set = font.patternSetTable.emplace_back();
        for (const std::string& dots : sets[s]) set.rows.push_back(rowOf(dots));
        set.rows.push_back(0);
        if (sets[s].size() > font.dotHeight) font.dotHeight = static_cast<std::uint32_t>(sets[s].size());
        if (s < codeMapSize) font.codeMap[s] = static_cast<std::uint16_t>(s);
    }
    const PatternRow marker = PatternRow{1} << dotWidth;
    font.blankRow = invert ? 2 * marker - 1 : marker;
    return font;
}

// Closes the rig's file and returns its scanlines, decoded.
inline std::vector<std::vector<std::uint8_t>> finish(PackingRig& rig) {
    rig.writer.close();
    return decodeImage(fileBytes(rig.pictureName)).lines;
}

// A scanline written as dots, padded with 0 dots to whole bytes.
inline std::vector<std::uint8_t> bytesOf(const std::string& dots) {
    std::vector<std::uint8_t> bytes((dots.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < dots.size(); ++i)
        if (dots[i] == '1' || dots[i] == '#') bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return bytes;
}

}  // namespace pcx_test
