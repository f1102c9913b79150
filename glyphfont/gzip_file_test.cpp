// Tests of the gzip reader that the Linux console layer uses for Debian's
// compressed console fonts.
#include "gzip_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks gunzip on byte arrays written out here, so that no compressor is needed. Both arrays
// unpack to this text and end in the same checksum and length. The damaged inputs are copies of
// them with one byte changed or the end cut off, each made to fail at a particular check.
const std::string sampleText = "abcabcabcabcabc-glyph";

// sampleText compressed as one stored block, and as one fixed-Huffman block with
// back references.
const std::vector<uint8_t> storedGzip = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01,
                                         0x15, 0x00, 0xEA, 0xFF, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61,
                                         0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x2D, 0x67, 0x6C,
                                         0x79, 0x70, 0x68, 0xD3, 0xB5, 0xD0, 0x3E, 0x15, 0x00, 0x00, 0x00};
const std::vector<uint8_t> fixedGzip = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x4B,
                                        0x4C, 0x4A, 0x4E, 0x44, 0x42, 0xBA, 0xE9, 0x39, 0x95, 0x05, 0x19,
                                        0x00, 0xD3, 0xB5, 0xD0, 0x3E, 0x15, 0x00, 0x00, 0x00};

TEST(Gunzip, StoredAndFixedHuffmanBlocks) {
    for (const std::vector<uint8_t>* data : {&storedGzip, &fixedGzip}) {
        std::vector<uint8_t> plain;
        EXPECT_EQ(gunzip(*data, plain), "");
        EXPECT_EQ(std::string(plain.begin(), plain.end()), sampleText);
    }
}

TEST(Gunzip, ReportsDamagedData) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        std::string problem;
    };
    std::vector<uint8_t> wrongCrc = fixedGzip;
    // Only the checksum's lowest byte changes; the data still unpacks in full.
    wrongCrc.at(wrongCrc.size() - 8) ^= 1;
    std::vector<uint8_t> wrongLength = fixedGzip;
    // The text has 0x15 = 21 bytes. The checksum still matches, so the length comparison is
    // reached.
    wrongLength.at(wrongLength.size() - 4) = 0x16;
    std::vector<uint8_t> changedData = storedGzip;
    // The stored text starts at index 15, so this hits its sixth letter. The block itself stays
    // valid and only the checksum shows the change.
    changedData.at(20) = 'x';
    // Removes the 8-byte trailer and the last two bytes of compressed data.
    const std::vector<uint8_t> truncated(fixedGzip.begin(), fixedGzip.end() - 10);
    const Case cases[] = {
        {"not gzip", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not gzip data"},
        {"wrong CRC", wrongCrc, "CRC error"},
        {"changed data", changedData, "CRC error"},
        {"wrong length", wrongLength, "length error"},
        {"truncated", truncated, "truncated data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> plain;
        EXPECT_EQ(gunzip(c.data, plain), c.problem);
    }
}

}  // namespace
