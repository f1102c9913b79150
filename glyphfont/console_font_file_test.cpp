// Tests of the font file reader that the Linux console layer uses to load the 8-by-8
// font: the PSF 1 parser, and the file read through zlib.
#include "glyphfont/console_font_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_file.h"

namespace {

// A 256-glyph font of height 1 whose glyph n is the byte n; glyph 1 shows U+263A,
// glyph 2 shows U+263B and U+2022 and a sequence after FFFE that is skipped.
std::vector<std::uint8_t> smallFont() {
    // Mode 0x02 announces a Unicode table and no 512-glyph bit, so the parser expects 256 bitmap
    // bytes and then 256 lists.
    std::vector<std::uint8_t> font = {0x36, 0x04, 0x02, 0x01};
    for (int glyph = 0; glyph < 256; ++glyph) font.push_back(static_cast<std::uint8_t>(glyph));
    for (int glyph = 0; glyph < 256; ++glyph) {
        if (glyph == 1) font.insert(font.end(), {0x3A, 0x26});
        // Values are little-endian: 3B 26 is U+263B and 22 20 is U+2022. FE FF starts the
        // sequence, so 0041 and 0301 after it must not reach the map.
        if (glyph == 2) font.insert(font.end(), {0x3B, 0x26, 0x22, 0x20, 0xFE, 0xFF, 0x41, 0x00, 0x01, 0x03});
        // Glyphs without characters need the FFFF too, because the parser reads one list per
        // glyph. The font comes to 4 + 256 + 524 = 784 bytes.
        font.insert(font.end(), {0xFF, 0xFF});
    }
    return font;
}

TEST(ParseConsoleFont, ReadsGlyphsAndUnicodeTable) {
    ConsoleFontFile font;
    ASSERT_EQ(parseConsoleFont(smallFont(), font), "");
    EXPECT_EQ(font.glyphCount, 256);
    EXPECT_EQ(font.height, 1);
    ASSERT_EQ(font.bitmaps.size(), 256u);
    // At height 1 a glyph's number is also its offset in the bitmaps, so this fails if the 4
    // header bytes were left in.
    EXPECT_EQ(font.bitmaps[0xC4], 0xC4);
    // One entry comes from glyph 1 and two from glyph 2. The assertion ends the test before the
    // indexing below could run past a shorter map.
    ASSERT_EQ(font.unicodeMap.size(), 3u);
    EXPECT_EQ(font.unicodeMap[0].unicode, 0x263A);
    EXPECT_EQ(font.unicodeMap[0].position, 1);
    EXPECT_EQ(font.unicodeMap[1].unicode, 0x263B);
    EXPECT_EQ(font.unicodeMap[2].unicode, 0x2022);
    EXPECT_EQ(font.unicodeMap[2].position, 2);
}

TEST(ParseConsoleFont, RefusesOtherFilesAndShortTables) {
    ConsoleFontFile font;
    std::vector<std::uint8_t> psf2 = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0};
    EXPECT_EQ(parseConsoleFont(psf2, font), "not a PSF version 1 font");
    std::vector<std::uint8_t> shortBitmaps = smallFont();
    // The header stays whole, so the size check is what refuses the font: 100 bytes are fewer than
    // 4 + 256.
    shortBitmaps.resize(100);
    EXPECT_EQ(parseConsoleFont(shortBitmaps, font), "truncated font");
    std::vector<std::uint8_t> shortTable = smallFont();
    // Three bytes off the end remove glyph 255's FFFF and half of glyph 254's, so the parser finds
    // one byte where it needs two.
    shortTable.resize(shortTable.size() - 3);
    EXPECT_EQ(parseConsoleFont(shortTable, font), "truncated Unicode table");
}

// The font that the console program loads, read as it does.
TEST(ReadConsoleFont, ReadsDebiansVga8Font) {
    ConsoleFontFile font;
    ASSERT_EQ(readConsoleFont("/usr/share/consolefonts/Uni2-VGA8.psf.gz", font), "")
        << "console-setup-linux is not installed";
    EXPECT_EQ(font.glyphCount, 512);
    EXPECT_EQ(font.height, 8);
    EXPECT_EQ(font.unicodeMap.size(), 773u);
    // With 8 rows per glyph, glyph 65 takes bytes 520 to 527.
    const std::vector<std::uint8_t> letterA(font.bitmaps.begin() + 65 * 8, font.bitmaps.begin() + 66 * 8);
    EXPECT_EQ(letterA, (std::vector<std::uint8_t>{0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}));
}

// Returns the path of the compressed file. The checks are EXPECT because gtest's ASSERT macros
// work only in functions returning void.
std::string gzipped(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = testFolder() + "/" + name;
    const gzFile file = gzopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    // Closing writes out the pending data and the gzip trailer, so the file is complete only from
    // here on.
    EXPECT_EQ(gzclose(file), Z_OK);
    return path;
}

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(ReadConsoleFont, GzippedAndPlainFilesReadAlikeAndDamageIsReported) {
    const std::vector<std::uint8_t> plain = smallFont();
    // This also creates the small.psf.gz that the "gzipped" case opens below.
    const std::string packed = fileBytes(gzipped("small.psf.gz", plain));
    std::string wrongCheck = packed;
    // Flipping one bit here leaves the deflate data intact, so decompression succeeds and only the
    // checksum comparison fails.
    wrongCheck.at(wrongCheck.size() - 8) ^= 1;  // the trailer's CRC-32
    struct Case {
        std::string name;
        std::string path;
        // What follows the path in the expected message; empty means the read must succeed.
        std::string problem;
    };
    const Case cases[] = {
        {"plain", writeTestFile("small.psf", std::string(plain.begin(), plain.end())), ""},
        {"gzipped", testFolder() + "/small.psf.gz", ""},
        {"missing", testFolder() + "/missing.psf.gz", ": No such file or directory"},
        {"cut short", writeTestFile("short.psf.gz", packed.substr(0, packed.size() - 20)), ": truncated gzip data"},
        {"wrong check", writeTestFile("check.psf.gz", wrongCheck), ": incorrect data check"},
        {"a gzipped file that is no font", gzipped("text.gz", {'t', 'e', 'x', 't'}), ": not a PSF version 1 font"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new font for each case, so that bitmaps from an earlier one cannot satisfy the
        // comparison below.
        ConsoleFontFile font;
        const std::string problem = readConsoleFont(c.path, font);
        EXPECT_EQ(problem, c.problem.empty() ? "" : c.path + c.problem);
        if (c.problem.empty()) {
            EXPECT_EQ(font.bitmaps, std::vector<std::uint8_t>(plain.begin() + 4, plain.begin() + 260));
        }
    }
}

}  // namespace
