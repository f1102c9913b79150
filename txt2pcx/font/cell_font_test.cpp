// The definition file loader: the records, the completed font, and every refusal.
#include "font/cell_font.h"

#include <array>
#include <gtest/gtest.h>

#include "tests/support/temp_file.h"
#include "io/text_reader.h"

namespace {

// Loads a definition file made of the given bytes; returns the FatalError code or 0.
int load(const std::string& bytes, CellFont& font, bool invert = false) {
    // ioResult is shared by all loads, so a status left by an earlier one must not be taken for a
    // failure of this one.
    ioResult = 0;
    const std::string name = writeTestFile("font.def", bytes);
    try {
        loadCellFont(name, invert, font);
    } catch (const FatalError& error) {
        // The throw leaves the failed status behind; clearing it keeps it out of whatever the
        // calling test does next.
        ioResult = 0;
        return error.code;
    }
    return 0;
}

// Holds the three set shapes the tests below rely on: blank rows only, a full row, and two rows of
// different widths, the shorter of which must be widened. The cells of glyph 124 stand on their
// own line, since a line end separates numbers as a blank does.
const char* const demoFont =
    "; demo font\r\n"
    "% 2 1\r\n"
    "#45 -1 1 0 0  1 1 1\r\n"
    "#124 0 0 -1 1\r\n"
    "2 2 2\r\n"
    "'   '\r\n"
    "'   '\r\n"
    "> 0\r\n"
    "'***'\r\n"
    "> 1 -4 0\r\n"
    "' * '\r\n"
    "'*'\r\n"
    "> 2 0\r\n";

// The list includes the closing 0, and at() throws for a set that does not exist instead of
// reading past the table.
std::vector<PatternRow> rowsOf(const CellFont& font, std::size_t set) { return font.patternSetTable.at(set).rows; }

TEST(LoadCellFont, DemoFontFieldByField) {
    CellFont font;
    ASSERT_EQ(load(demoFont, font), 0);
    const Glyph& minus = font.glyphTable[45];
    EXPECT_EQ((std::vector<int>{minus.xMin, minus.xMax, minus.yMin, minus.yMax}), (std::vector<int>{-1, 1, 0, 0}));
    EXPECT_EQ(minus.cells, (std::vector<CellCode>{1, 1, 1}));
    const Glyph& bar = font.glyphTable[124];
    EXPECT_EQ((std::vector<int>{bar.xMin, bar.xMax, bar.yMin, bar.yMax}), (std::vector<int>{0, 0, -1, 1}));
    EXPECT_EQ(bar.cells, (std::vector<CellCode>{2, 2, 2}));
    EXPECT_TRUE(font.glyphTable['A'].cells.empty());
    EXPECT_EQ(font.glyphTable['A'].xMin, 1);
    EXPECT_EQ(font.glyphTable['A'].xMax, 0);

    EXPECT_EQ((std::vector<int>{font.extent.xMin, font.extent.xMax, font.extent.yMin, font.extent.yMax}),
              (std::vector<int>{-1, 1, -1, 1}));
    EXPECT_EQ(font.pitch.hPitch, 2);
    EXPECT_EQ(font.pitch.vPitch, 1);
    EXPECT_EQ(font.dotWidth, 3u);
    EXPECT_EQ(font.dotHeight, 2u);
    EXPECT_EQ(font.codeMap[0], 0);
    EXPECT_EQ(font.codeMap[1], 1);
    EXPECT_EQ(font.codeMap[2], 2);
    EXPECT_EQ(font.codeMap[3], 1);
    EXPECT_EQ(font.codeMap[4], 1);
    EXPECT_EQ(font.codeMap[5], 0);
    EXPECT_EQ(font.patternSetTable.size(), 3u);
    EXPECT_EQ(rowsOf(font, 0), (std::vector<PatternRow>{8, 8, 0}));
    EXPECT_EQ(rowsOf(font, 1), (std::vector<PatternRow>{15, 0}));
    EXPECT_EQ(rowsOf(font, 2), (std::vector<PatternRow>{10, 12, 0}));
    EXPECT_EQ(font.blankRow, 8u);
}

TEST(LoadCellFont, DemoFontInverted) {
    CellFont font;
    ASSERT_EQ(load(demoFont, font, true), 0);
    EXPECT_EQ(rowsOf(font, 0), (std::vector<PatternRow>{15, 15, 0}));
    EXPECT_EQ(rowsOf(font, 1), (std::vector<PatternRow>{8, 0}));
    // Inverted, " * " is 1101, or 13. The lone "*" is read as 10 and widened with ones to 1011, or
    // 11.
    EXPECT_EQ(rowsOf(font, 2), (std::vector<PatternRow>{13, 11, 0}));
    // An inverted blank row is the marker and all its dots set: 2 * 8 - 1 = 15.
    EXPECT_EQ(font.blankRow, 15u);
}

TEST(LoadCellFont, LaterRecordsReplaceEarlierOnes) {
    CellFont font;
    ASSERT_EQ(load("% 3 4 % 0 0 #65 -5 -6 -2 2 #65 0 0 0 0 7 '*' > 65 0 '**' > 65 66 0", font), 0);
    EXPECT_EQ(font.pitch.hPitch, 0);
    EXPECT_EQ(font.pitch.vPitch, 0);
    EXPECT_EQ(font.glyphTable[65].cells, (std::vector<CellCode>{7}));
    EXPECT_EQ(font.extent.xMin, -5);  // the first glyph's bounds still count
    EXPECT_EQ(font.extent.yMax, 2);
    EXPECT_EQ(font.codeMap[65], 1);
    EXPECT_EQ(font.codeMap[66], 1);
    EXPECT_EQ(rowsOf(font, 0), (std::vector<PatternRow>{6, 0}));  // widened to two dots
}

TEST(LoadCellFont, CodeLists) {
    CellFont font;
    // An entry -m moves the range start to m, so "1 -4 -9" covers 1 to 4 and then 4 to 9. The
    // start outlives the closing 0: set 2 ends at 30, and "-31" in set 3 therefore maps 30 and 31,
    // taking 30 away from set 2.
    ASSERT_EQ(load("> 1 -4 -9 0 > 5 -3 0 > 20 -22 -21 30 0 > -31 -32 0", font), 0);
    for (int code = 1; code <= 9; ++code) EXPECT_EQ(font.codeMap[code], code == 5 ? 1 : 0) << code;
    EXPECT_EQ(font.codeMap[3], 0);  // "5 -3" maps 5 only
    EXPECT_EQ(font.codeMap[10], 0);
    for (int code = 20; code <= 22; ++code) EXPECT_EQ(font.codeMap[code], 2) << code;
    EXPECT_EQ(font.codeMap[30], 3);  // a leading negative entry starts where the last list ended
    EXPECT_EQ(font.codeMap[31], 3);
    EXPECT_EQ(font.codeMap[32], 3);
    EXPECT_EQ(font.codeMap[29], 0);  // "-21" after 22 mapped nothing
}

TEST(LoadCellFont, AFileOfCodesAbove32766DrawsItsUnmappedSumsAsSetZero) {
    // A file of codes up to 32766 draws as before: a sum from 32768 up draws the set of
    // the sum less 32768, and 32767 draws set 0.
    CellFont narrow;
    ASSERT_EQ(load("'*' > 0 '**' > 1 -3 32766 0", narrow), 0);
    EXPECT_EQ(setOf(narrow, 32768 + 2), 1);
    EXPECT_EQ(setOf(narrow, 32768 + 32766), 1);
    EXPECT_EQ(setOf(narrow, 32767), 0);
    EXPECT_EQ(setOf(narrow, 32768), 0);
    // One code above 32766, and a sum no list maps draws set 0, in a block of mapped codes
    // or outside every block.
    CellFont wide;
    ASSERT_EQ(load("'*' > 0 '**' > 2 32767 -32769 $FFFF 0", wide), 0);
    for (CellCode code : {2u, 32767u, 32768u, 32769u, 65535u}) EXPECT_EQ(setOf(wide, code), 1) << code;
    for (CellCode code : {32768u + 2, 32770u, 40000u, 100000u}) EXPECT_EQ(setOf(wide, code), 0) << code;
}

TEST(LoadCellFont, LeadingNegativeEntryStartsAtZeroInAFreshFile) {
    CellFont font;
    ASSERT_EQ(load("#1 0 0 0 0 $7FFF '*' > -2 0", font), 0);  // the glyph does not move the start
    EXPECT_EQ(font.codeMap[0], 0);
    EXPECT_EQ(font.codeMap[1], 0);
    EXPECT_EQ(font.codeMap[2], 0);
    CellFont second;
    // Here the range belongs to set 1, so a mapped code can be told from the default 0.
    ASSERT_EQ(load("'*' > 0 '**' > -2 0", second), 0);
    EXPECT_EQ(second.codeMap[0], 1);
    EXPECT_EQ(second.codeMap[2], 1);
}

TEST(LoadCellFont, PatternRowsAndSets) {
    CellFont font;
    // A row ends at its apostrophe, at a CR, or at a TAB (the rest of that line is
    // skipped as stray text, but its apostrophe starts another row).
    ASSERT_EQ(load("'* *\r\n'\x80\xff '\r\n'' > 0 '*\t*'x'\r\n> 0", font), 0);
    EXPECT_EQ(font.dotWidth, 3u);
    // "* *" is 1101, or 13; the two high bytes and a blank are 1110, or 14; the empty row is the
    // marker alone, widened from 1 to 1000, or 8.
    EXPECT_EQ(rowsOf(font, 0), (std::vector<PatternRow>{13, 14, 8, 0}));
    EXPECT_EQ(rowsOf(font, 1), (std::vector<PatternRow>{12, 12, 0}));  // "*" and "x", widened
    // The height is the largest row count of a closed set: 3 here, against 2 for the second set.
    EXPECT_EQ(font.dotHeight, 3u);
}

TEST(LoadCellFont, SetsWithoutRowsAndFilesWithoutSets) {
    CellFont font;
    ASSERT_EQ(load("'**' > 0 > 1 0", font), 0);
    // A set closed without rows holds just the terminator, and leaves the height at 1.
    EXPECT_EQ(rowsOf(font, 1), (std::vector<PatternRow>{0}));
    EXPECT_EQ(font.dotHeight, 1u);
    CellFont noSets;
    ASSERT_EQ(load("#65 0 0 0 0 1 '***'", noSets), 0);  // pending rows are dropped
    // completeFont adds this set because the code map's default entries name set 0, which must
    // exist.
    EXPECT_EQ(noSets.patternSetTable.size(), 1u);
    EXPECT_EQ(rowsOf(noSets, 0), (std::vector<PatternRow>{0}));
    // The width grows as a row is read, but the height changes when a set is closed, so the
    // pending row counts for one and not the other.
    EXPECT_EQ(noSets.dotWidth, 3u);
    EXPECT_EQ(noSets.dotHeight, 0u);
    EXPECT_EQ(noSets.blankRow, 8u);
    CellFont empty;
    ASSERT_EQ(load("'' '' > 0", empty), 0);
    EXPECT_EQ(empty.dotWidth, 0u);
    // With a width of 0 the marker is 1 << 0 = 1, so the rows are already wide enough and stay 1.
    EXPECT_EQ(rowsOf(empty, 0), (std::vector<PatternRow>{1, 1, 0}));
    EXPECT_EQ(empty.blankRow, 1u);
}

TEST(LoadCellFont, ThirtyOneRowsAndThirtyOneDots) {
    std::string rows;
    for (int i = 0; i < 31; ++i) rows += "'" + std::string(31, '#') + "'\r\n";
    CellFont font;
    // The row limit is checked at '>', so the 62 rows after the last set are counted without being
    // refused; those past the 31st are not stored.
    ASSERT_EQ(load(rows + "> 0 " + rows + rows, font), 0);  // 62 rows left pending: dropped
    EXPECT_EQ(font.dotWidth, 31u);
    EXPECT_EQ(font.dotHeight, 31u);
    EXPECT_EQ(rowsOf(font, 0).front(), 0xFFFFFFFFu);
    EXPECT_EQ(font.blankRow, 0x80000000u);
    CellFont inverted;
    // The empty row starts as 1 and is widened by 31 inverted background dots, which fills all 32
    // bits. The second row is in no set; it is there to make the width 31.
    ASSERT_EQ(load("'' > 0 '" + std::string(31, ' ') + "'", inverted, true), 0);
    EXPECT_EQ(inverted.blankRow, 0xFFFFFFFFu);
    EXPECT_EQ(rowsOf(inverted, 0).front(), 0xFFFFFFFFu);  // widened with inverted background
}

// Rows are read eight dots at a time where they can be: every length from 0 to 31,
// ended by an apostrophe, a CR or a TAB, with blanks and dots of every kind (high
// bytes too) at every place, plain and inverted, and placed across the end of the
// reader's 16384-byte buffer at every offset.
TEST(LoadCellFont, RowsOfEveryLengthEndedEveryWay) {
    const std::string dots = "*. #\x80 \xff~ \x7f  !,\xb0 * ** # \xfe  x*@ .";  // 31 bytes
    ASSERT_EQ(dots.size(), 31u);
    for (std::size_t length = 0; length <= 31; ++length) {
        const std::string row = dots.substr(dots.size() - length);
        PatternRow plain = 1;
        for (const char c : row) plain = 2 * plain + (c == ' ' ? 0 : 1);
        const PatternRow marker = PatternRow{1} << length;
        const PatternRow inverted = marker | (~plain & (marker - 1));
        for (const char* end : {"'", "\r\n", "\t"}) {
            CellFont font;
            ASSERT_EQ(load("'" + row + end + "> 0", font), 0);
            EXPECT_EQ(rowsOf(font, 0), (std::vector<PatternRow>{plain, 0})) << length << " dots";
            EXPECT_EQ(font.dotWidth, length);
            CellFont invertedFont;
            ASSERT_EQ(load("'" + row + end + "> 0", invertedFont, true), 0);
            EXPECT_EQ(rowsOf(invertedFont, 0), (std::vector<PatternRow>{inverted, 0})) << length << " dots";
            // The rows after a set's first, once the line ends are known, are taken in
            // bulk where they are whole bytes: the same rows.
            const std::string three = "\r\n'" + row + end + "'" + row + end + "\r\n '" + row + end + "> 0";
            CellFont after;
            ASSERT_EQ(load(three, after), 0);
            EXPECT_EQ(rowsOf(after, 0), (std::vector<PatternRow>{plain, plain, plain, 0})) << length << " dots";
            CellFont invertedAfter;
            ASSERT_EQ(load(three, invertedAfter, true), 0);
            EXPECT_EQ(rowsOf(invertedAfter, 0), (std::vector<PatternRow>{inverted, inverted, inverted, 0}))
                << length << " dots";
        }
    }
    PatternRow full = 1;
    for (const char c : dots) full = 2 * full + (c == ' ' ? 0 : 1);
    for (std::size_t before = 16384 - 40; before <= 16384; ++before) {
        const std::string comment = ";" + std::string(before - 3, 'x') + "\r\n";
        CellFont font;
        ASSERT_EQ(load(comment + "'" + dots + "'> 0", font), 0);
        EXPECT_EQ(rowsOf(font, 0), (std::vector<PatternRow>{full, 0})) << before << " bytes before the row";
        CellFont tooLong;
        EXPECT_EQ(load(comment + "'" + dots + "*'> 0", tooLong), 201) << before << " bytes before the row";
    }
}

TEST(LoadCellFont, LiteralGlyphsTakeAnyByte) {
    CellFont font;
    ASSERT_EQ(load("\"'x 0 0 0 0 9 \"\"\" 0 0 0 0 8 \"; 0 0 0 0 7 \"\x1A\x1A 0 0 0 0 6", font), 0);
    EXPECT_EQ(font.glyphTable['\''].cells, (std::vector<CellCode>{9}));
    EXPECT_EQ(font.glyphTable['"'].cells, (std::vector<CellCode>{8}));
    EXPECT_EQ(font.glyphTable[';'].cells, (std::vector<CellCode>{7}));
    EXPECT_EQ(font.glyphTable[26].cells, (std::vector<CellCode>{6}));
}

TEST(LoadCellFont, SpansAndHexadecimal) {
    CellFont font;
    ASSERT_EQ(load("#65 2 1 0 0 #66 0 0 -3 -4 #67 2 0 4 1 5 6 #$41 0 0 0 0 $FFFF", font), 0);
    EXPECT_EQ(font.extent.xMax, 1);  // "#65 2 1 0 0": each bound by itself
    EXPECT_EQ(font.extent.xMin, 0);
    EXPECT_EQ(font.extent.yMin, -3);
    EXPECT_EQ(font.extent.yMax, 1);
    EXPECT_EQ(font.glyphTable[66].cells.size(), 0u);
    EXPECT_EQ(font.glyphTable[67].cells, (std::vector<CellCode>{5, 6}));  // both spans negative
    EXPECT_EQ(font.glyphTable[65].cells, (std::vector<CellCode>{65535}));
}

// A file that ends inside a record was cut short: it is refused (100, "Disk read
// error", with a hint) instead of drawing with the missing numbers read as 0.
TEST(LoadCellFont, EndOfFileInsideARecordIsRefused) {
    const char* const cutOff[] = {
        "#65 0 1 0 0 4",                       // a glyph's last cell code
        "#65 0 1",                             // a glyph's bounds
        "#",                                   // a glyph's code
        "\"",                                  // a literal glyph's character
        "% 4",                                 // the pitch
        "'** ' > 1 -5",                        // a code list without its closing 0
        "% 1 1 '** ' > 1 0 '**",               // a pattern row without its closing '
        "#66 0 1 0 0 3 \x1A 4 #65 0 0 0 0 1",  // a 26 where a number is to come
    };
    for (const char* file : cutOff) {
        CellFont font;
        EXPECT_EQ(load(file, font), 100) << file;
    }
    // Files that end between records are whole. After a CR a comment runs on past a lone
    // LF, up to the end of the file here; after an LF it ends there.
    CellFont stopped;
    ASSERT_EQ(load("\r\n; comment, then a lone LF\n#65 0 0 0 0 1", stopped), 0);
    EXPECT_TRUE(stopped.glyphTable[65].cells.empty());
    CellFont lfEnded;
    ASSERT_EQ(load("; comment\n#65 0 0 0 0 1\r\n; comment\r#66 0 0 0 0 2", lfEnded), 0);
    EXPECT_EQ(lfEnded.glyphTable[65].cells, (std::vector<CellCode>{1}));
    EXPECT_EQ(lfEnded.glyphTable[66].cells, (std::vector<CellCode>{2}));
    CellFont marked;
    ASSERT_EQ(load("#66 0 1 0 0 3 4 \x1A #65 0 0 0 0 1", marked), 0);
    EXPECT_EQ(marked.glyphTable[66].cells, (std::vector<CellCode>{3, 4}));
    EXPECT_TRUE(marked.glyphTable[65].cells.empty());
    // A row ended by a stored 26 is ended, not cut off.
    CellFont rowMarked;
    EXPECT_EQ(load("'**\x1A > 1 0", rowMarked), 0);
}

// The glyphs of code points: "#U+" and hexadecimal digits, any case, where a code goes.
TEST(LoadCellFont, GlyphsOfCodePoints) {
    CellFont font;
    ASSERT_EQ(load("#U+256D 0 1 -1 0 1 2 3 4  #u+10ffff 0 0 0 0 5  #U+e9 0 0 0 0 6  #U+41 0 0 0 0 7\r\n"
                   "#U+256d 0 0 0 0 8  #U+2570 0 0 0 0 9  #U+80 0 0 0 0 10",
                   font),
              0);
    EXPECT_EQ(font.glyphTable[65].cells, (std::vector<CellCode>{7}));  // U+0041 is code 65
    EXPECT_TRUE(font.glyphTable[0xE9].cells.empty());                  // U+00E9 is no code
    // Drawn codes 257 on in the order the code points first came; a later record
    // replaces the glyph and keeps its code, and the extent keeps the earlier bounds.
    const auto cellsOf = [&](char32_t codePoint) { return glyphOf(font, font.codePoints.find(codePoint)).cells; };
    EXPECT_EQ(font.codePoints.find(0x256D), 257u);
    EXPECT_EQ(cellsOf(0x256D), (std::vector<CellCode>{8}));
    EXPECT_EQ(font.extent.xMax, 1);
    EXPECT_EQ(font.extent.yMin, -1);
    EXPECT_EQ(font.codePoints.find(0x10FFFF), 258u);
    EXPECT_EQ(cellsOf(0xE9), (std::vector<CellCode>{6}));
    EXPECT_EQ(cellsOf(0x2570), (std::vector<CellCode>{9}));
    EXPECT_EQ(cellsOf(0x80), (std::vector<CellCode>{10}));
    EXPECT_EQ(font.pointGlyphs.size(), 6u);  // the empty glyph of code 256, then five
    EXPECT_EQ(font.codePoints.find(0x256E), 0u);
    EXPECT_EQ(font.codePoints.find(0x41), 0u);
    EXPECT_EQ(font.codePoints.find(0x1F600), 0u);
    EXPECT_TRUE(glyphOf(font, nothingDrawn).cells.empty());
    CellFont none;
    ASSERT_EQ(load("#65 0 0 0 0 1", none), 0);
    EXPECT_TRUE(none.codePoints.empty());
}

// Codes past the flat map: a list maps them through blocks of 64 codes; in a file whose
// lists name such codes a sum that no list maps draws set 0, in a file whose lists do
// not the sum modulo 32768, as all sums of 32767 and more did before.
TEST(LoadCellFont, CodesAbove32766) {
    CellFont font;
    ASSERT_EQ(load("#65 0 0 0 0 16777215  '' > 0  '' > 7 40000 -40002 32767 0  '' > 7232 16777215 0"
                   "  '' > 7235 0  '' > 40001 0",
                   font),
              0);
    EXPECT_EQ(font.glyphTable[65].cells, (std::vector<CellCode>{16777215}));
    EXPECT_EQ(setOf(font, 7), 1);
    EXPECT_EQ(setOf(font, 40000), 1);
    EXPECT_EQ(setOf(font, 40001), 4);  // a later list replaces the mapping
    EXPECT_EQ(setOf(font, 40002), 1);
    EXPECT_EQ(setOf(font, 32767), 1);
    EXPECT_EQ(setOf(font, 16777215), 2);
    // Unmapped, in a file whose lists name codes past 32766: set 0, in a page that has
    // mappings, in one that has none, and past the pages.
    for (CellCode sum : {40003u, 65536u + 7232, 32768u * 3 + 7, 16777216u + 7232, 0xFFFFFFFFu, 65535u})
        EXPECT_EQ(setOf(font, sum), 0) << sum;
    CellFont old;
    ASSERT_EQ(load("'' > 0 '' > 5 -6 0", old), 0);
    EXPECT_TRUE(old.highPages.empty());
    EXPECT_EQ(setOf(old, 32768 + 5), 1);
    EXPECT_EQ(setOf(old, 65536 + 6), 1);
    EXPECT_EQ(setOf(old, 32767), 0);
}

// Later lists replace what earlier ones mapped, whether a list maps a whole block or
// page or part of one: every code draws the set of the last list that names it, the
// lists taken one code at a time.
TEST(LoadCellFont, LaterListsRemapPartsAndWholesOfBlocksAndPages) {
    struct Case {
        const char* file;
        CellCode from, to;
        std::vector<std::array<CellCode, 3>> maps;  // first, last, set: in the order of the lists
    };
    const Case cases[] = {
        // 40000..40063 is one block, 40064..40127 the next.
        {"'' > 0  '' > 40000 -40127 0  '' > 40010 -40020 40127 0  '' > 40064 -40127 0  '' > 40100 0",
         39990,
         40140,
         {{40000, 40127, 1}, {40010, 40020, 2}, {40127, 40127, 2}, {40064, 40127, 3}, {40100, 40100, 4}}},
        // 40960..45055 is one page, 45056..49151 the next: a page and a half split only the half.
        {"'' > 0  '' > 40960 -49151 0  '' > 41024 -41087 0  '' > 41000 0  '' > 45056 -47103 0",
         40900,
         49200,
         {{40960, 49151, 1}, {41024, 41087, 2}, {41000, 41000, 3}, {45056, 47103, 4}}},
    };
    for (const Case& c : cases) {
        CellFont font;
        ASSERT_EQ(load(c.file, font), 0) << c.file;
        for (CellCode code = c.from; code <= c.to; ++code) {
            CellCode expected = 0;
            for (const auto& [first, last, set] : c.maps)
                if (code >= first && code <= last) expected = set;
            ASSERT_EQ(setOf(font, code), expected) << c.file << ": " << code;
        }
    }
}

// A range across the flat map's end and several blocks, ending at the last code, maps
// every code in it and no code beside it.
TEST(LoadCellFont, RangesAcrossPages) {
    CellFont font;
    ASSERT_EQ(load("'' > 0  '' > 32760 -45057 0  '' > 16769020 -16777215 0  '' > 45058 0", font), 0);
    for (CellCode code = 32760; code <= 45057; ++code) ASSERT_EQ(setOf(font, code), 1) << code;
    for (CellCode code = 16769020; code <= 16777215; ++code) ASSERT_EQ(setOf(font, code), 2) << code;
    for (CellCode code : {32759u, 45058u, 45059u, 16769019u})
        EXPECT_EQ(setOf(font, code), code == 45058 ? 3 : 0) << code;
}

// A definition file and the code its load must end with: 201 for a value or count out of range,
// 106 for a malformed number.
struct Refusal {
    std::string file;
    int code;
};

// What a font holds, written out, for comparing two fonts.
std::string describe(const CellFont& font) {
    std::string text;
    const auto add = [&text](long value) { text += std::to_string(value) + ' '; };
    const auto addGlyph = [&](const Glyph& glyph) {
        for (const int bound : {glyph.xMin, glyph.xMax, glyph.yMin, glyph.yMax}) add(bound);
        for (const CellCode cell : glyph.cells) add(cell);
        text += '\n';
    };
    for (const Glyph& glyph : font.glyphTable) addGlyph(glyph);
    for (const Glyph& glyph : font.pointGlyphs) addGlyph(glyph);
    for (const char32_t point : {0xE9, 0x256D, 0x2500}) add(font.codePoints.empty() ? 0 : font.codePoints.find(point));
    for (const PatternSet& set : font.patternSetTable)
        for (const PatternRow row : set.rows) add(row);
    for (CellCode code = 0; code < 41000; ++code) add(setOf(font, code));
    for (const long value : {long{font.extent.xMin}, long{font.extent.xMax}, long{font.extent.yMin},
                             long{font.extent.yMax}, long{font.pitch.hPitch}, long{font.pitch.vPitch},
                             long{font.dotWidth}, long{font.dotHeight}, long{font.blankRow}})
        add(value);
    return text + font.fallbackFont;
}

TEST(LoadCellFont, RecordsReadAlikeWhereverTheRefillFalls) {
    // Records that the 16384-byte buffer's end cuts at every place: after a long comment, or
    // after as many blanks between records, they give the font they give at the file's start.
    const std::string records =
        "% 2 3\r\n#U+256D 0 1 -1 0 1 2 3 40000 ; a comment\r\n#65 0 0 0 0  $1F\r\n\"x 0 1 0 0\r\n  7 8\r\n"
        "'** *****'\r\n'*'\r\n'*  *' > 1 -4 40000 -40100 9 0\r\n'\xb0.  * **'\r\n' *      ***  *  '\r\n"
        "'        ' ''\r\n'******** '\r\n'*' > 2 0\r\n; the end\r\n\x1A#66 0 0 0 0 1";
    CellFont reference;
    ASSERT_EQ(load(records, reference), 0);
    ASSERT_EQ(reference.glyphTable[66].cells.size(), 0u);  // after the 26
    const std::string expected = describe(reference);
    for (std::size_t cut = 0; cut <= records.size(); ++cut) {
        const std::size_t before = 16384 - cut;
        std::string comment(before, 'x');
        comment.front() = ';';
        comment.replace(before - 2, 2, "\r\n");
        for (const std::string& padding : {comment, std::string(before, ' ')}) {
            CellFont font;
            ASSERT_EQ(load(padding + records, font), 0) << cut;
            EXPECT_EQ(describe(font), expected) << "cut " << cut << " bytes into the records";
        }
    }
}

TEST(LoadCellFont, Refusals) {
    std::string thirtyTwoRows;
    for (int i = 0; i < 32; ++i) thirtyTwoRows += "'*'";
    std::string fullTable;
    for (int i = 0; i < 16383; ++i) fullTable += ">0 ";
    // clang-format off
    const Refusal refusals[] = {
        {"% 256 1", 201},        {"% 1 -1", 201},      {"% x 300", 106},    {"% 300 x", 201},
        {"#256 0 0 0 0", 201},   {"#-1 0 0 0 0", 201}, {"#65 -91 0 0 0", 201}, {"#65 0 91 0 0", 201},
        {"#65 0 0 0 1 1 16777216", 201}, {"#65 0 0 0 0 -1", 201}, {"#65 0 0 1.5 0", 106},
        {"#65 0 1 0 -2", 201},   // one negative span: negative cell count
        {"'*' > 16777216 0", 201}, {"'*' > 1 -16777216 0", 201}, {"'*' > 1 x 0", 106},
        {thirtyTwoRows + "> 0", 201},
        {fullTable + ">0", 201},
        {"'" + std::string(32, '*') + "'", 201},  // a 32-bit row holds 31 dots
        {"#65 0 0 0 0 12;", 106},
        // A fallback font's name with a control character in it names no file.
        {std::string("@ a\0b.hex\r\n", 11), 201}, {"@ a\x01" "b.hex", 201},
        // Code points: beyond U+10FFFF or a surrogate is out of range, as a code above
        // 255 is; a token that is no number is malformed; the form is only for a code.
        {"#U+110000 0 0 0 0", 201}, {"#U+D800 0 0 0 0", 201}, {"#U+DFFF 0 0 0 0", 201},
        {"#U+FFFFFFFF 0 0 0 0", 201}, {"#U+100000000 0 0 0 0", 106},
        {"#U+ 0 0 0 0", 106},    {"#U+12G 0 0 0 0", 106}, {"#U-41 0 0 0 0", 106}, {"#-U+41 0 0 0 0", 106},
        {"#U+$41 0 0 0 0", 106}, {"#U41 0 0 0 0", 106},  {"#65 U+0 0 0 0", 106}, {"% U+1 1", 106},
        {"'*' > U+41 0", 106},
        {"#U+110000 x 0 0 0", 201},  // the code decides before the bounds are read
    };
    // clang-format on
    for (const Refusal& r : refusals) {
        CellFont font;
        EXPECT_EQ(load(r.file, font), r.code) << r.file.substr(0, 60);
    }
    CellFont font;
    ioResult = 0;
    EXPECT_THROW(loadCellFont(testFolder() + "/missing.def", false, font), FatalError);
    ioResult = 0;
}

TEST(LoadCellFont, AFullTableOf16383SetsIsAccepted) {
    std::string fullTable;
    for (int i = 0; i < 16383; ++i) fullTable += ">0 ";
    CellFont font;
    // The 16384th set is refused before it is added. The same font is then loaded again, which
    // works because loadCellFont resets it first.
    ASSERT_EQ(load(fullTable + "'**' > 0", font), 201);
    ASSERT_EQ(load(fullTable, font), 0);
    EXPECT_EQ(font.patternSetTable.size(), 16383u);
}

}  // namespace
