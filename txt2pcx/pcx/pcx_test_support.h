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
#include "pcx_writer.h"
#include "text_reader.h"

namespace pcx_test {

inline std::string scratchName(const std::string& stem) { return testing::TempDir() + "txt2pcx_" + stem + ".pcx"; }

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

}  // namespace pcx_test
