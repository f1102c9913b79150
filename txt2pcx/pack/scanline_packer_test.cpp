// The scanline packer: band rows of cell sums in, decoded scanlines out.
#include "pack/scanline_packer.h"

#include <gtest/gtest.h>

#include "tests/support/pcx_test_support.h"

using namespace pcx_test;

namespace {

using Lines = std::vector<std::vector<std::uint8_t>>;

// Packs the band rows (cell sums for columns 1..n; entry 0 is the unused column 0).
Lines pack(const std::string& stem, CellFont font, const std::vector<std::vector<CellCode>>& bandRows) {
    CleanRun clean;
    const auto widthCells = static_cast<std::uint32_t>(bandRows.at(0).size() - 1);
    PackingRig rig(scratchName(stem), std::move(font), widthCells, static_cast<std::uint32_t>(bandRows.size()));
    for (const auto& row : bandRows) {
        const auto before = row;
        rig.packBandRow(row.data());
        EXPECT_EQ(row, before) << "the band row was changed";
    }
    return finish(rig);
}

TEST(ScanlinePacker, TheWorkedExampleOfFiveDotCells) {
    // Cells 1, 2, 3 draw 10001, 01110, 11001; the 15 dots and one fill dot make 0x8B 0xB2.
    const CellFont font = fontOf(5, {{}, {"10001"}, {"01110"}, {"11001"}});
    EXPECT_EQ(pack("worked", font, {{0, 1, 2, 3}}), (Lines{{0x8B, 0xB2}}));
}

TEST(ScanlinePacker, EightDotCellsNeedNoFill) {
    const CellFont font = fontOf(8, {{"00000000"}, {"10100101"}, {"11111111"}});
    EXPECT_EQ(pack("eight", font, {{0, 1, 2, 0, 1}}), (Lines{{0xA5, 0xFF, 0x00, 0xA5}}));
}

TEST(ScanlinePacker, ZeroDotCellsGiveEmptyScanlines) {
    // Two rows of no dots: dotHeight 2, widthDots 0, two scanlines of no bytes.
    CellFont font = fontOf(0, {{"", ""}});
    EXPECT_EQ(pack("zero", font, {{0, 0, 0, 0}}), (Lines{{}, {}}));
}

// A fixed sequence of dot strings, so every width gets its own mixed rows.
std::string someDots(unsigned width, unsigned& seed) {
    std::string dots;
    for (unsigned i = 0; i < width; ++i) {
        seed = seed * 1103515245u + 12345u;
        dots += (seed >> 16) & 1 ? '1' : '0';
    }
    return dots;
}

TEST(ScanlinePacker, EveryCellWidthFromOneToThirtyOneDots) {
    unsigned seed = 7;
    for (unsigned width = 1; width <= 31; ++width) {
        for (unsigned cells : {1u, 3u, 5u}) {
            SCOPED_TRACE(testing::Message() << width << " dots, " << cells << " cells");
            // Set c (c = 1..cells) is drawn by cell c and has two rows.
            std::vector<std::vector<std::string>> sets(cells + 1);
            sets[0] = {std::string(width, '0'), std::string(width, '0')};
            std::string scanlines[2];
            std::vector<CellCode> row(cells + 1, 0);
            for (unsigned c = 1; c <= cells; ++c) {
                for (std::string& line : scanlines) {
                    sets[c].push_back(someDots(width, seed));
                    line += sets[c].back();
                }
                row[c] = static_cast<CellCode>(c);
            }
            const Lines lines = pack("widths", fontOf(width, sets), {row});
            EXPECT_EQ(lines, (Lines{bytesOf(scanlines[0]), bytesOf(scanlines[1])}));
        }
    }
}

TEST(ScanlinePacker, FillDotsStayZeroUnderInvert) {
    // Inverted blank cells are all 1; the one fill dot of the 15-dot line is still 0.
    const CellFont font = fontOf(5, {{}}, true);
    EXPECT_EQ(font.dotHeight, 0u);
    CellFont tall = font;
    tall.dotHeight = 1;
    EXPECT_EQ(pack("invert", tall, {{0, 0, 0, 0}}), (Lines{{0xFF, 0xFE}}));
}

TEST(ScanlinePacker, ASetShorterThanTheCellDrawsBlankRowsAndStartsAgainNextBandRow) {
    // Set 1 has one row, set 2 three; the inverted blank row is 1111.
    const CellFont font = fontOf(4, {{}, {"1000"}, {"0001", "0010", "0100"}}, true);
    const Lines lines = pack("short_set", font, {{0, 1, 2, 0}, {0, 2, 1, 1}});
    const Lines expected = {
        // clang-format off
        bytesOf("1000" "0001" "1111"), bytesOf("1111" "0010" "1111"), bytesOf("1111" "0100" "1111"),
        bytesOf("0001" "1000" "1000"), bytesOf("0010" "1111" "1111"), bytesOf("0100" "1111" "1111"),
        // clang-format on
    };
    EXPECT_EQ(lines, expected);
}

TEST(ScanlinePacker, TheSetIndexIsTheSumModulo32768AndIndex32767DrawsSetZero) {
    CellFont font = fontOf(2, {{"00"}, {"01"}, {"10"}});
    font.codeMap[0] = 1;
    font.codeMap[32766] = 2;
    // Sums 0, 32768, 32766, 65534, 32767, 65535, 2.
    const Lines lines = pack("index", font, {{0, 0, 32768, 32766, 65534, 32767, 65535, 2}});
    // clang-format off
    EXPECT_EQ(lines, (Lines{bytesOf("01" "01" "10" "10" "00" "00" "10")}));
    // clang-format on
}

// The file the plain path writes for the band rows: each scanline laid out dot by dot,
// cell by cell (a set that has ended draws blankRow for the rest of its band row), then
// encoded one byte at a time, right to left, by the writer's own encoder.
std::vector<std::uint8_t> plainPicture(const CellFont& font, const std::vector<std::vector<CellCode>>& bandRows,
                                       std::vector<std::uint8_t> header) {
    std::vector<std::uint8_t> file = std::move(header);
    const std::uint32_t dotWidth = font.dotWidth;
    for (const auto& row : bandRows) {
        for (std::uint32_t r = 0; r < font.dotHeight; ++r) {
            std::string dots;
            for (std::size_t c = 1; c < row.size(); ++c) {
                const std::uint32_t index = row[c] & 0x7FFFu;
                const std::vector<PatternRow>& rows =
                    font.patternSetTable[index < codeMapSize ? font.codeMap[index] : 0].rows;
                bool ended = false;
                for (std::uint32_t k = 0; k <= r; ++k) ended = ended || rows[k] == 0;
                const PatternRow value = ended ? font.blankRow : rows[r];
                for (int bit = static_cast<int>(dotWidth) - 1; bit >= 0; --bit) dots += (value >> bit) & 1 ? '1' : '0';
            }
            const std::vector<std::uint8_t> line = bytesOf(dots);
            std::vector<std::uint8_t> buffer(2 * line.size());
            RunEncoder reference{buffer.data(), static_cast<std::uint32_t>(buffer.size()), 0, 0};
            for (auto b = line.rbegin(); b != line.rend(); ++b) reference.putByte(*b);
            reference.endRun();
            file.insert(file.end(), buffer.begin() + reference.writePos, buffer.end());
        }
    }
    return file;
}

// Closes the rig's file, which must be the one the plain path writes for the band rows
// the rig was given.
void expectThePlainPathsFile(PackingRig& rig, const std::vector<std::vector<CellCode>>& bandRows) {
    rig.writer.close();
    const std::vector<std::uint8_t> written = fileBytes(rig.pictureName);
    const std::vector<std::uint8_t> header(written.begin(), written.begin() + pcxHeaderSize);
    EXPECT_EQ(written, plainPicture(rig.font, bandRows, header));
}

// Cells of every kind of width take the stretch paths: whole bytes for 8, 16 and 24
// dots, whole bytes at a time for a stretch of blank or full rows of any other width,
// one lookup for a lone cell of 1 to 7 dots and one for two neighbouring lone cells of 4
// to 7 dots, and a cached encoding for a band row nothing touched. Each must write the
// file the plain path writes: runs over 63 bytes, count bytes for 0xC0 and more,
// stretches at the first and the last cell, lone cells in odd and even numbers at both
// ends (so that pairs start with and without dots pending), sums that wrap, sets ending
// before the cell's last row, the cells right of the stamped ones, band rows untouched
// before and after touched ones.
TEST(ScanlinePacker, StretchesWriteTheFileOfThePlainPath) {
    unsigned seed = 11;
    for (unsigned width : {1u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 31u}) {
        for (bool invert : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << " dots" << (invert ? ", inverted" : ""));
            const std::string blank(width, invert ? '1' : '0'), full(width, invert ? '0' : '1');
            // Set 0 blank (no rows); 1 full rows; 2 three mixed rows; 3 one mixed row, then
            // ended; 4 a full, a mixed and a blank row; 5 mixed, then a row of half its dots.
            std::vector<std::vector<std::string>> sets = {
                {},
                {full, full, full},
                {someDots(width, seed), someDots(width, seed), someDots(width, seed)},
                {someDots(width, seed)},
                {full, someDots(width, seed), blank},
                {someDots(width, seed), someDots(width / 2, seed) + blank.substr(width / 2)},
            };
            const CellFont font = fontOf(width, sets, invert);
            std::vector<CellCode> mixed(1, 0);
            for (const auto& [code, count] : std::vector<std::pair<CellCode, int>>{
                     {3, 1}, {32773, 1}, {2, 1}, {65535, 1}, {4, 1}, {1, 3}, {0, 600}, {2, 1}, {2, 2}, {3, 70},
                     {0, 5}, {4, 130},   {5, 1}, {0, 1},     {2, 1}, {3, 1}, {1, 64},  {5, 9}, {4, 1}, {32770, 1}})
                mixed.insert(mixed.end(), static_cast<std::size_t>(count), code);
            const auto cells = static_cast<std::uint32_t>(mixed.size() - 1);
            std::vector<CellCode> zeros(cells + 1, 0), leftOnly = zeros;
            for (std::uint32_t c = 1; c <= 40; ++c) leftOnly[c] = mixed[c + 600];

            // The rows go in with what the ring knows of them: how far they were stamped.
            const std::vector<std::pair<const std::vector<CellCode>*, std::uint32_t>> bandRows = {
                {&zeros, 0}, {&mixed, cells}, {&zeros, 0}, {&leftOnly, 40}, {&zeros, cells}, {&zeros, 0}};
            CleanRun clean;
            PackingRig rig(scratchName("plain_path"), font, cells, static_cast<std::uint32_t>(bandRows.size()));
            std::vector<std::vector<CellCode>> rows;
            for (const auto& [row, stamped] : bandRows) {
                rig.packBandRow(row->data(), stamped);
                rows.push_back(*row);
            }
            expectThePlainPathsFile(rig, rows);
        }
    }
}

// A scanline whose every cell draws the row it drew in the scanline above is written
// again from the writer's last encoding. The file must stay the plain path's: sets that
// repeat rows, change in their last row only, or end early with blank rows (whose end
// must still be read, as a set beside it changes in a later row), in band rows where
// no scanline, some or all repeat.
TEST(ScanlinePacker, ScanlinesLikeTheOneAboveWriteTheFileOfThePlainPath) {
    unsigned seed = 3;
    for (unsigned width : {5u, 8u, 16u}) {
        for (bool invert : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << " dots" << (invert ? ", inverted" : ""));
            const std::string blank(width, invert ? '1' : '0');
            const std::string a = someDots(width, seed), b = someDots(width, seed), c = someDots(width, seed);
            // Set 0 blank (no rows); 1 one row six times; 2 two blank rows, then ended; 3
            // rows changing in pairs; 4 a change in the last row only; 5 a new row each time.
            const CellFont font = fontOf(
                width,
                {{}, {a, a, a, a, a, a}, {blank, blank}, {a, a, b, b, a, a}, {a, a, a, a, a, c}, {a, b, c, a, b, c}},
                invert);
            const std::vector<std::vector<CellCode>> rows = {
                {0, 1, 1, 2, 0, 1, 2, 2}, {0, 2, 4, 2, 1, 0, 0, 4}, {0, 3, 1, 1, 1, 2, 0, 3},
                {0, 0, 0, 0, 0, 0, 0, 1}, {0, 5, 1, 2, 3, 4, 5, 0}, {0, 2, 2, 2, 2, 2, 2, 2},
            };
            CleanRun clean;
            PackingRig rig(scratchName("repeated"), font, 7, static_cast<std::uint32_t>(rows.size()));
            for (const auto& row : rows) rig.packBandRow(row.data());
            expectThePlainPathsFile(rig, rows);
        }
    }
}

// A band row nothing touched is encoded once and written again from that encoding,
// while its scanlines fit the writer's room for them; a wider one is packed afresh
// every time. Set 0 here is a dotted paper, so that its scanlines do not shrink.
TEST(ScanlinePacker, UntouchedBandRowsAreKeptWhileTheyFit) {
    unsigned seed = 5;
    for (std::uint32_t cells : {100u, 6000u}) {
        SCOPED_TRACE(cells);
        const CellFont font = fontOf(9, {{someDots(9, seed), someDots(9, seed), someDots(9, seed)}, {"111111111"}});
        std::vector<CellCode> zeros(cells + 1, 0), stamped = zeros;
        stamped[cells] = 1;
        CleanRun clean;
        PackingRig rig(scratchName("kept"), font, cells, 4);
        rig.packBandRow(zeros.data(), 0);
        rig.packBandRow(stamped.data(), cells);
        rig.packBandRow(zeros.data(), 0);
        rig.packBandRow(zeros.data(), 0);
        EXPECT_EQ(rig.packer.untouchedRow,
                  cells == 100 ? ScanlinePacker::UntouchedRow::kept : ScanlinePacker::UntouchedRow::notKept);
        expectThePlainPathsFile(rig, {zeros, stamped, zeros, zeros});
    }
}

// Eight-dot cells take a path of their own, which hands a stretch of cells drawing the
// same set to the encoder as one repeated byte. The file must be the one the byte by
// byte path gives: runs over 63 cut from their right end, count bytes for bytes of
// 0xC0 and more, sets shorter than the cell switching to blank rows group by group.
TEST(ScanlinePacker, EightDotCellsInLongStretchesEncodeAsByteByByte) {
    CleanRun clean;
    // Inverted, so blank rows are 0xFF. Set 1 has one row, set 2 three, set 3 two.
    const CellFont font = fontOf(8, {{}, {"11000000"}, {"00000000", "10101010", "11000001"}, {"11111111", "01"}}, true);
    std::vector<CellCode> row(1, 0);
    for (const auto& [code, count] :
         std::vector<std::pair<CellCode, int>>{{0, 70}, {1, 1}, {2, 64}, {3, 63}, {1, 130}, {2, 1}, {0, 2}, {3, 127}})
        row.insert(row.end(), static_cast<std::size_t>(count), code);
    const auto cells = static_cast<std::uint32_t>(row.size() - 1);
    PackingRig rig(scratchName("stretches"), font, cells, 2);
    rig.packBandRow(row.data());
    rig.packBandRow(row.data());
    rig.writer.close();

    // The same scanlines encoded one byte at a time, right to left, by the writer.
    std::vector<std::uint8_t> expected = fileBytes(rig.pictureName);
    expected.resize(pcxHeaderSize);
    for (int band = 0; band < 2; ++band) {
        for (std::uint32_t r = 0; r < font.dotHeight; ++r) {
            std::vector<std::uint8_t> line(cells);
            for (std::uint32_t c = 1; c <= cells; ++c) {
                const std::vector<PatternRow>& rows = font.patternSetTable[font.codeMap[row[c]]].rows;
                bool ended = false;
                for (std::uint32_t k = 0; k <= r; ++k) ended = ended || rows[k] == 0;
                line[c - 1] = static_cast<std::uint8_t>((ended ? font.blankRow : rows[r]) & 0xFF);
            }
            std::vector<std::uint8_t> buffer(2 * line.size());
            RunEncoder reference{buffer.data(), 2 * cells, 0, 0};
            for (auto b = line.rbegin(); b != line.rend(); ++b) reference.putByte(*b);
            reference.endRun();
            expected.insert(expected.end(), buffer.begin() + reference.writePos, buffer.end());
        }
    }
    EXPECT_EQ(fileBytes(rig.pictureName), expected);
}

}  // namespace
