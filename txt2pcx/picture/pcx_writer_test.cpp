// The PCX writer: header fields, the right-to-left run-length encoding, file errors.
#include "picture/pcx_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/pcx_test_support.h"

using namespace pcx_test;

namespace {

// Tests the PCX writer through scratch files on disk and, for the header fields, by calling
// fillPcxHeader directly. writeLines takes a picture through open, a beginLine, putByte and
// endLine round for each scanline, then close, and returns the bytes read back. The encoding tests
// compare those bytes with hand-written ones or pass them to decodeImage; the header tests compare
// with expectedHeader. Tests that open a picture hold a CleanRun, because currentFileName and
// ioResult are shared by the whole process.
ImageDescription imageOf(std::uint32_t widthDots, std::uint32_t heightDots, std::uint32_t hDotsPerInch = 160,
                         std::uint32_t vDotsPerInch = 160) {
    // inkDot and look keep their default values; fillPcxHeader reads neither.
    return ImageDescription{widthDots, heightDots, hDotsPerInch, vDotsPerInch};
}

// Writes the given scanlines (each written left to right here, handed to the writer from
// right to left as the packer does) and returns the file.
std::vector<std::uint8_t> writeLines(const std::string& stem, std::uint32_t widthDots,
                                     const std::vector<std::vector<std::uint8_t>>& lines) {
    const std::string pcxName = scratchName(stem);
    const std::string textName = "text.txt";
    PcxWriter writer;
    // The height is the number of scanlines given, so decodeImage, which takes its line count from
    // the header, looks for as many as were written.
    writer.open(pcxName, textName, imageOf(widthDots, static_cast<std::uint32_t>(lines.size())));
    for (const auto& line : lines) {
        RunEncoder run = writer.beginLine();
        for (auto b = line.rbegin(); b != line.rend(); ++b) run.putByte(*b);
        writer.endLine(run);
        // Compares addresses, not text: after each scanline currentFileName must point at this
        // very string again.
        EXPECT_EQ(currentFileName, &textName);
    }
    // close leaves currentFileName pointing at pcxName, a local of this function, so callers must
    // not read through it after the return; their CleanRun sets it back to null.
    writer.close();
    return fileBytes(pcxName);
}

std::vector<std::uint8_t> repeated(std::size_t count, std::uint8_t b) { return std::vector<std::uint8_t>(count, b); }

struct RunCase {
    const char* name;
    // Left to right, as the decoded scanline reads; encoded is what follows the header in the
    // file.
    std::vector<std::uint8_t> scanline;
    std::vector<std::uint8_t> encoded;
};

// The cut from the right shows at 64 equal bytes: the 63 rightmost become 0xFF and the data byte,
// and the one left over stands at the left. As 0x55 it is stored plain, but 0xC5 would read as a
// count byte, so it needs 0xC1 in front.
TEST(PcxWriterEncoding, RunsAreCutFromTheRightAndCountBytesStandInFront) {
    CleanRun clean;
    const std::vector<RunCase> cases = {
        {"63 equal bytes", repeated(63, 0x55), {0xFF, 0x55}},
        {"64 equal bytes", repeated(64, 0x55), {0x55, 0xFF, 0x55}},
        {"64 equal high bytes", repeated(64, 0xC5), {0xC1, 0xC5, 0xFF, 0xC5}},
        {"70 equal bytes", repeated(70, 0x55), {0xC7, 0x55, 0xFF, 0x55}},
        {"126 equal bytes", repeated(126, 0x00), {0xFF, 0x00, 0xFF, 0x00}},
        {"single 0xBF", {0xBF}, {0xBF}},
        {"single 0xC0", {0xC0}, {0xC1, 0xC0}},
        {"single 0xFF", {0xFF}, {0xC1, 0xFF}},
        {"two 0xC0", {0xC0, 0xC0}, {0xC2, 0xC0}},
        {"two 0xFF", {0xFF, 0xFF}, {0xC2, 0xFF}},
        {"two low bytes", {0x10, 0x10}, {0xC2, 0x10}},
        {"mixed", {0x01, 0x02, 0x02, 0xC0, 0x00}, {0x01, 0xC2, 0x02, 0xC1, 0xC0, 0x00}},
        {"runs of zero and 0xC0 side by side", {0x00, 0x00, 0xC0, 0xC0, 0xC0}, {0xC2, 0x00, 0xC3, 0xC0}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A width of 8 dots a byte makes bytesPerLine equal the scanline's size, so the line needs
        // no padding.
        const auto bytes = writeLines("runs", static_cast<std::uint32_t>(8 * c.scanline.size()), {c.scanline});
        // Stops the test on a short file, where the iterator past the header below would be out of
        // range.
        ASSERT_GE(bytes.size(), pcxHeaderSize);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + pcxHeaderSize, bytes.end()), c.encoded);
    }
}

TEST(PcxWriterEncoding, RunsDoNotCrossFromOneScanlineIntoTheNext) {
    CleanRun clean;
    // Three lines of 4 bytes: equal bytes meet at both line borders.
    const auto bytes =
        writeLines("borders", 32, {{0x01, 0x77, 0x77, 0x77}, {0x77, 0x77, 0xC8, 0xC8}, {0xC8, 0x02, 0x03, 0x04}});
    // The five 0x77 around the first border stay C3 77 and C2 77, not C5 77. At the second border
    // the lone 0xC8 gets its own count byte C1.
    const std::vector<std::uint8_t> expected = {0x01, 0xC3, 0x77, 0xC2, 0x77, 0xC2, 0xC8, 0xC1, 0xC8, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + pcxHeaderSize, bytes.end()), expected);
    const DecodedImage image = decodeImage(bytes);
    EXPECT_EQ(image.lines.size(), 3u);
}

TEST(PcxWriterEncoding, TheWorstLineFitsTheLineBuffer) {
    CleanRun clean;
    // Alternating single high bytes cost two encoded bytes each: exactly 2 x bytesPerLine.
    std::vector<std::uint8_t> line;
    // No two neighbours are equal and both values are above 0xBF, so each byte ends a run of one.
    // Nine bytes move writePos from 19 down to 1, leaving only the spare byte at index 0.
    for (int i = 0; i < 9; ++i) line.push_back(i % 2 ? 0xF0 : 0xF1);
    const auto bytes = writeLines("worst", 72, {line});
    EXPECT_EQ(bytes.size(), pcxHeaderSize + 18);
    EXPECT_EQ(decodeImage(bytes).lines.at(0), line);
}

// The line buffer is then the spare byte alone: endRun stores its unused count byte there,
// writePos stays 1, and endLine writes 0 bytes.
TEST(PcxWriterEncoding, AZeroWidthImageWritesEmptyScanlines) {
    CleanRun clean;
    const auto bytes = writeLines("zero_width", 0, {{}, {}, {}});
    ASSERT_EQ(bytes.size(), pcxHeaderSize);
    EXPECT_EQ(word(bytes, 8), 0xFFFFu);  // window right
    EXPECT_EQ(word(bytes, 66), 0u);      // bytes per line
}

// The header laid out field by field, every other byte 0.
std::vector<std::uint8_t> expectedHeader(unsigned right, unsigned bottom, unsigned hResolution, unsigned vResolution,
                                         unsigned bytesPerLine) {
    std::vector<std::uint8_t> h(pcxHeaderSize, 0);
    // Low byte first: 10,964 is 0x2AD4 and is laid down as D4 2A.
    auto put = [&h](std::size_t at, unsigned value) {
        h[at] = static_cast<std::uint8_t>(value & 0xFF);
        h[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 1;
    put(8, right);
    put(10, bottom);
    put(12, hResolution);
    put(14, vResolution);
    h[19] = h[20] = h[21] = 255;
    h[65] = 1;
    put(66, bytesPerLine);
    put(68, 1);
    return h;
}

struct HeaderCase {
    const char* name;
    ImageDescription image;
    std::vector<std::uint8_t> header;
};

TEST(PcxWriterHeader, FieldByField) {
    const std::vector<HeaderCase> cases = {
        // 13 dots need 2 bytes a line; 20 dots need 3, which stays odd.
        {"13 dots wide", imageOf(13, 7, 2 * 13 * 20, 1 * 7 * 20), expectedHeader(12, 6, 2 * 13 * 20, 1 * 7 * 20, 2)},
        {"20 dots wide", imageOf(20, 12, 1 * 5 * 20, 3 * 4 * 20), expectedHeader(19, 11, 1 * 5 * 20, 3 * 4 * 20, 3)},
        // 255 x 15 x 20 = 76,500, whose low 16 bits are 10,964.
        {"resolution above 16 bits", imageOf(15, 1, 76500, 20), expectedHeader(14, 0, 10964, 20, 2)},
        {"zero width", imageOf(0, 2, 0, 0), expectedHeader(0xFFFF, 1, 0, 0, 0)},
        {"largest image", imageOf(65535, 65535, 620, 620), expectedHeader(65534, 65534, 620, 620, 8192)},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Left uninitialised, so the zero bytes expected between the fields depend on
        // fillPcxHeader clearing the whole array.
        std::uint8_t header[pcxHeaderSize];
        fillPcxHeader(header, c.image);
        EXPECT_EQ(std::vector<std::uint8_t>(header, header + pcxHeaderSize), c.header);
    }
}

TEST(PcxWriterHeader, OpenWritesTheHeaderAndNamesTheTextFileAfterwards) {
    CleanRun clean;
    const std::string pcxName = scratchName("header");
    const std::string textName = "plan.txt";
    PcxWriter writer;
    writer.open(pcxName, textName, imageOf(20, 12, 100, 240));
    EXPECT_EQ(currentFileName, &textName);
    EXPECT_EQ(writer.bytesPerLine, 3u);
    EXPECT_EQ(writer.lineBuffer.size(), 7u);  // two bytes a byte, and one in front
    writer.close();
    EXPECT_EQ(currentFileName, &pcxName);
    // No scanline was handed over, so the file must be exactly the 128 header bytes, although the
    // header announces 12 lines.
    EXPECT_EQ(fileBytes(pcxName), expectedHeader(19, 11, 100, 240, 3));
}

TEST(PcxWriterFailures, ANameThatCannotBeCreatedIsFatalAndNamesThePcxFile) {
    struct FailureCase {
        std::string pcxName;
        int code;
    };
    // clang-format off
    const std::vector<FailureCase> cases = {
        {testFolder() + "/no_such_directory/out.pcx", 3},
        {"/dev/full", 101},  // the header write finds no room
    };
    // clang-format on
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.pcxName);
        CleanRun clean;
        const std::string textName = "plan.txt";
        PcxWriter writer;
        try {
            // The first case fails while creating the file, as its directory is missing. On Linux
            // /dev/full can be opened but refuses writes, so the second gets as far as the header.
            writer.open(c.pcxName, textName, imageOf(8, 1));
            ADD_FAILURE() << "open succeeded";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code, c.code);
            EXPECT_EQ(currentFileName, &c.pcxName);
        }
        // The exception skips writer.close(), so a handle that was already opened is closed here
        // directly.
        if (writer.file.handle != platform::noFile) platform::closeFile(writer.file.handle);
    }
}

}  // namespace
