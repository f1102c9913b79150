// Characters, line ends, the end of a file and numbers, byte for byte.
#include "io/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/temp_file.h"
#include "text_buffer.h"

namespace {

// Puts the given bytes in a file and holds a reader open on it for one scope. ioResult is global,
// so it is cleared at both ends: a code left over from an earlier test would make every read here
// return nothing.
struct OpenReader {
    TextReader reader;
    explicit OpenReader(const std::string& bytes, std::size_t bufferSize = textBufferSize) {
        ioResult = 0;
        reader.name = writeTestFile("reader.txt", bytes);
        attachTextBuffer(reader, bufferSize);
        reader.open();
    }
    // The reset comes after close, because close can itself store a failure code in ioResult.
    ~OpenReader() {
        reader.close();
        ioResult = 0;
    }
};

// The lines of a file as the reader splits them.
std::vector<std::string> linesOf(const std::string& bytes, std::size_t bufferSize = textBufferSize) {
    OpenReader file(bytes, bufferSize);
    std::vector<std::string> lines;
    while (!file.reader.atFileEnd()) {
        std::string line;
        while (!file.reader.atLineEnd()) line += static_cast<char>(file.reader.readChar());
        lines.push_back(line);
        file.reader.skipLine();
    }
    EXPECT_EQ(ioResult, 0);
    return lines;
}

using Lines = std::vector<std::string>;

TEST(TextReaderLines, TheFirstCrOrLfDecidesWhatEndsALine) {
    // After a CR: CR and CR LF end lines, a lone LF is a character.
    EXPECT_EQ(linesOf("ab\r\ncd\r\n"), (Lines{"ab", "cd"}));
    // skipLine looks past the CR for an LF, finds 'c' and leaves it for the next line.
    EXPECT_EQ(linesOf("ab\rcd"), (Lines{"ab", "cd"}));
    EXPECT_EQ(linesOf("ab\r\n\nx\r\n"), (Lines{"ab", "\nx"}));  // CR LF LF: the second LF is a character
    EXPECT_EQ(linesOf("ab\r\ncd\nef\n"), (Lines{"ab", "cd\nef\n"}));
    EXPECT_EQ(linesOf("ab\r\n\r\n"), (Lines{"ab", ""}));
    // After an LF: CR, CR LF and LF each end a line.
    EXPECT_EQ(linesOf("ab\ncd\n"), (Lines{"ab", "cd"}));
    // The LF after "ab" decides. CR LF then counts as one end, the lone CR ends "ef", and the last
    // LF closes an empty line.
    EXPECT_EQ(linesOf("ab\ncd\r\nef\rgh\n\n"), (Lines{"ab", "cd", "ef", "gh", ""}));
    EXPECT_EQ(linesOf("\n\r\n\n"), (Lines{"", "", ""}));
    // No line end: one line.
    EXPECT_EQ(linesOf("ab"), (Lines{"ab"}));
    // The physical end is found before any line begins, so the result is no line rather than one
    // empty line.
    EXPECT_EQ(linesOf(""), (Lines{}));
    // clang-format off
    EXPECT_EQ(linesOf("ab\x1A" "cd\r\n"), (Lines{"ab"}));  // a stored 26 ends the file
    // clang-format on
}

TEST(TextReaderLines, EveryReadThatConsumesTheFirstCrOrLfDecides) {
    // A CR consumed by readChar, by readNumber's separators or by skipLine makes a later
    // LF a character; so does a consumed 26, past which nothing decides. An LF consumed
    // by readNumber makes a later LF a line end.
    enum Read { readChar, readNumber, skipLine };
    // bytes are read once by the operation named in read; lfEndsLines is what atLineEnd must then
    // answer at the LF behind 'a'.
    struct Case {
        std::string bytes;
        Read read;
        bool lfEndsLines;
    };
    // clang-format off
    const Case cases[] = {
        {"\ra\nb", readChar, false},  {"\r5 a\nb", readNumber, false}, {";\ra\nb", skipLine, false},
        {"\x1A" "a\nb", readChar, false}, {"\n5 a\nb", readNumber, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        OpenReader file(c.bytes);
        TextReader& r = file.reader;
        if (c.read == readChar) r.readChar();
        if (c.read == readNumber) {
            EXPECT_EQ(r.readNumber(), 5);
        }
        if (c.read == skipLine) r.skipLine();
        // Consumes up to and including 'a', which leaves the LF as the next byte. The test for the
        // file end stops the loop if there is no 'a' to find.
        while (!r.atFileEnd() && r.readChar() != 'a') {}
        // An undecided reader would settle on LF at this very call and answer true, so a false
        // shows that the earlier read had already chosen CR.
        EXPECT_EQ(r.atLineEnd(), c.lfEndsLines) << c.bytes;
        EXPECT_EQ(ioResult, 0);
    }
}

// The order of the calls matters: four operations meet the 26 and must leave it in place, so that
// the readChar after them still finds it. Once it is consumed, the bytes behind it can be read.
TEST(TextReaderLines, StoredEndMarkIsReadOnlyByReadChar) {
    // clang-format off
    OpenReader file("a\x1A" "b");
    // clang-format on
    TextReader& r = file.reader;
    EXPECT_EQ(r.readChar(), 'a');
    EXPECT_TRUE(r.atFileEnd());
    EXPECT_TRUE(r.atLineEnd());
    r.skipLine();
    EXPECT_EQ(r.readNumber(), 0);
    EXPECT_EQ(r.readChar(), 26);  // consumed like any byte
    EXPECT_EQ(r.readChar(), 'b');
    EXPECT_EQ(r.readChar(), 26);  // physical end: 26, nothing consumed, every time
    EXPECT_EQ(r.readChar(), 26);
    EXPECT_TRUE(r.atFileEnd());
    EXPECT_EQ(ioResult, 0);
}

// At the physical end each read calls refill again, which sets position and fill to 0, and
// readChar returns 26 without advancing.
TEST(TextReaderLines, EmptyFileKeepsPositionZero) {
    OpenReader file("");
    EXPECT_TRUE(file.reader.atFileEnd());
    EXPECT_EQ(file.reader.readChar(), 26);
    EXPECT_EQ(file.reader.readChar(), 26);
    EXPECT_EQ(file.reader.position, 0u);
    EXPECT_EQ(file.reader.readNumber(), 0);
    EXPECT_EQ(ioResult, 0);
}

// readNumber returns 0 for a malformed token as well as for a real zero or no token at all; only
// code, the expected ioResult, tells them apart.
struct NumberCase {
    const char* text;
    std::int32_t value;
    std::uint16_t code;
};

// The range is checked on the magnitude before the sign is applied, so "-2147483648" fails
// although it would fit. Hex may fill all 32 bits: "$80000000" becomes INT32_MIN, while
// "$100000000" fails at its ninth digit, when the top four bits are no longer zero. Bytes past the
// 32nd are consumed but not stored, so an 'x' in 33rd place does no harm and one in 32nd place
// gives 106.
TEST(TextReaderNumbers, TokensAndTheirValues) {
    // clang-format off
    const NumberCase cases[] = {
        {"5", 5, 0}, {"+5", 5, 0}, {"007", 7, 0}, {"$1F", 31, 0}, {"$1f", 31, 0}, {"-$10", -16, 0},
        {"-0", 0, 0}, {"2147483647", 2147483647, 0}, {"-2147483647", -2147483647, 0},
        {"$FFFFFFFF", -1, 0}, {"$80000000", INT32_MIN, 0}, {"+$7fffffff", INT32_MAX, 0},
        {"", 0, 0}, {"   \r\n", 0, 0},
        {"12abc", 0, 106}, {"1.5", 0, 106}, {"7;", 0, 106}, {"0x1F", 0, 106}, {"+", 0, 106},
        {"-", 0, 106}, {"$", 0, 106}, {"-$", 0, 106}, {"$G", 0, 106}, {"--5", 0, 106}, {"+-5", 0, 106},
        {"2147483648", 0, 106}, {"-2147483648", 0, 106}, {"$100000000", 0, 106}, {"\x80", 0, 106},
        // Only the first 32 bytes of a token count.
        {"000000000000000000000000000000000000000" "1", 0, 0},
        {"0000000000000000000000000000001x", 0, 106},
        {"00000000000000000000000000000001x", 1, 0},
    };
    // clang-format on
    for (const NumberCase& c : cases) {
        OpenReader file(c.text);
        EXPECT_EQ(file.reader.readNumber(), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ioResult, c.code) << '"' << c.text << '"';
        // atFileEnd answers false while an error is pending, so it can be asked only after a
        // successful read.
        if (ioResult == 0) {
            EXPECT_TRUE(file.reader.atFileEnd()) << "whole token consumed: " << c.text;
        }
    }
}

// The common number is taken eight bytes at a time where the buffer holds eight more:
// every length of digits, with a sign or none, followed by a separator or by a byte that
// spoils the token, gives what the byte-by-byte reading gives.
TEST(TextReaderNumbers, NumbersWithBytesAfterThemInTheBuffer) {
    const std::string digits = "9081726354";
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        for (const char* sign : {"", "-", "+"}) {
            std::int64_t value = std::stoll(digits.substr(0, length));
            if (*sign == '-') value = -value;
            const bool fits = value == static_cast<std::int32_t>(value);
            for (const std::string& after : {std::string(" "), std::string("\t"), std::string("\r\n"),
                                             std::string(1, '\0'), std::string("\x1A")}) {
                for (const std::string& rest : {std::string("        7"), std::string()}) {
                    const std::string text = sign + digits.substr(0, length) + after + rest;
                    OpenReader file(text);
                    EXPECT_EQ(file.reader.readNumber(), fits ? value : 0) << text;
                    EXPECT_EQ(ioResult, fits ? 0 : 106) << text;
                    ioResult = 0;
                }
            }
            for (const char spoil : {':', '/', 'x', '\'', '\xFA', '\xFF', '.'}) {
                const std::string text = sign + digits.substr(0, length) + spoil + "        7";
                OpenReader file(text);
                EXPECT_EQ(file.reader.readNumber(), 0) << text;
                EXPECT_EQ(ioResult, 106) << text;
                ioResult = 0;
            }
        }
    }
}

// The length is passed because the text contains a zero byte, which would end a plain C string.
// The literal is split after \0 so that the 4 does not become part of the octal escape.
TEST(TextReaderNumbers, SeparatorsAreEveryControlByteButTheEndMark) {
    // clang-format off
    OpenReader file(std::string("1\t2\f3\0" "4\n5 \x1A 6", 12));
    // clang-format on
    TextReader& r = file.reader;
    for (int expected : {1, 2, 3, 4, 5}) EXPECT_EQ(r.readNumber(), expected);
    EXPECT_EQ(r.readNumber(), 0);  // stops in front of the 26
    EXPECT_TRUE(r.atFileEnd());
    EXPECT_EQ(ioResult, 0);
}

TEST(TextReaderNumbers, SeparatorAfterTokenStaysUnread) {
    OpenReader file("12 x");
    EXPECT_EQ(file.reader.readNumber(), 12);
    EXPECT_EQ(file.reader.readChar(), ' ');
}

// The bad token "x" sets 106. The 5 behind it is well-formed, so the 0 from the second readNumber
// shows that nothing more is read.
TEST(TextReaderNumbers, ErrorPendingStopsEveryRead) {
    OpenReader file("x 5\r\n6");
    TextReader& r = file.reader;
    EXPECT_EQ(r.readNumber(), 0);
    EXPECT_EQ(ioResult, 106);
    EXPECT_EQ(r.readNumber(), 0);
    EXPECT_EQ(r.readChar(), 26);
    EXPECT_FALSE(r.atFileEnd());
    EXPECT_FALSE(r.atLineEnd());
}

TEST(TextReaderBuffer, TokenAndCrLfStraddlingTheRefill) {
    // The token "12345" starts 2 bytes before the end of the first 16384-byte block,
    // and a CR LF pair is split by the next block boundary.
    std::string bytes(textBufferSize - 2, ' ');
    bytes += "12345 ";
    // So far there are 16382 blanks and 6 bytes of token and blank, 16388 in all. Adding 16379 x's
    // makes 32767, which puts the CR in the last byte of the second block and the LF in the first
    // byte of the third.
    bytes += std::string(textBufferSize * 2 - bytes.size() - 1, 'x');
    bytes += "\r\nz";
    OpenReader file(bytes);
    TextReader& r = file.reader;
    ASSERT_EQ(r.readNumber(), 12345);
    std::size_t count = 0;
    // atLineEnd stays false once an error is pending, so ioResult is tested too, or the loop would
    // not end.
    while (!r.atLineEnd() && ioResult == 0) {
        r.readChar();
        ++count;
    }
    EXPECT_EQ(count, textBufferSize * 2 - (textBufferSize + 3) - 1);  // the blank and the x's
    // The LF is fetched through a refill after the CR has been consumed; if it were missed, the
    // next readChar would return it instead of 'z'.
    r.skipLine();
    EXPECT_EQ(r.readChar(), 'z');
    EXPECT_EQ(ioResult, 0);
}

TEST(TextReaderBuffer, NumbersReadAlikeWhereverTheRefillFalls) {
    // Buffers of 1 to 13 bytes put a refill at every place in and between the numbers: in a
    // token, right after it, in the separators and line ends; a number ends the file.
    struct Case {
        const char* text;
        std::vector<std::int32_t> values;  // then 0, with no error, at the end
        LineEnds lineEnds;
    };
    const std::string zeros(39, '0');
    // clang-format off
    const Case cases[] = {
        {"  123\t-45 $1F\r\n6 007 +8\r\n-0 999999999 -2147483647 89", {123, -45, 31, 6, 7, 8, 0, 999999999, -2147483647, 89},
         LineEnds::cr},
        {"\n 1234567890\f-$10 42", {1234567890, -16, 42}, LineEnds::lf},
        {"12", {12}, LineEnds::undecided},
    };
    // clang-format on
    for (std::size_t size = 1; size <= 13; ++size) {
        for (const Case& c : cases) {
            OpenReader file(c.text, size);
            TextReader& r = file.reader;
            for (const std::int32_t value : c.values) EXPECT_EQ(r.readNumber(), value) << c.text << ", " << size;
            EXPECT_EQ(r.readNumber(), 0);
            EXPECT_EQ(ioResult, 0) << c.text << ", " << size;
            EXPECT_TRUE(r.atFileEnd());
            EXPECT_EQ(r.lineEnds, c.lineEnds) << c.text << ", " << size;
        }
        // A long token converts its first 32 bytes; a code point; a malformed token is
        // consumed and leaves its separator.
        OpenReader file(" " + zeros + "1 U+e9 7 12x 5", size);
        TextReader& r = file.reader;
        bool codePoint = true;
        EXPECT_EQ(r.readNumber(&codePoint), 0);
        EXPECT_FALSE(codePoint);
        EXPECT_EQ(r.readNumber(&codePoint), 0xE9);
        EXPECT_TRUE(codePoint);
        EXPECT_EQ(r.readNumber(&codePoint), 7);
        EXPECT_FALSE(codePoint);
        EXPECT_EQ(ioResult, 0) << size;
        EXPECT_EQ(r.readNumber(), 0);
        EXPECT_EQ(ioResult, invalidNumericFormat) << size;
        ioResult = 0;
        EXPECT_EQ(r.readChar(), ' ');
    }
}

TEST(TextReaderBuffer, EndMarkStopsANumberWhereverTheRefillFalls) {
    for (std::size_t size = 1; size <= 6; ++size) {
        // clang-format off
        OpenReader file(" 5\x1A" "7 \x1A", size);
        // clang-format on
        TextReader& r = file.reader;
        EXPECT_EQ(r.readNumber(), 5);
        EXPECT_EQ(r.readNumber(), 0);  // in front of the 26, which stays
        EXPECT_TRUE(r.atFileEnd());
        EXPECT_EQ(r.readChar(), endMark);
        EXPECT_EQ(r.readNumber(), 7);
        EXPECT_EQ(r.readNumber(), 0);
        EXPECT_EQ(r.readChar(), endMark);
        EXPECT_EQ(r.lineEnds, LineEnds::cr);  // the 26 that readChar consumed decided
        EXPECT_EQ(ioResult, 0) << size;
    }
}

TEST(TextReaderBuffer, SkipLineWhereverTheRefillFalls) {
    // The line ends and the 26 at every place against a refill.
    for (std::size_t size = 1; size <= 7; ++size) {
        EXPECT_EQ(linesOf("ab\r\ncd\rx\ny\r\n", size), (Lines{"ab", "cd", "x\ny"})) << size;
        EXPECT_EQ(linesOf("ab\ncd\r\nef\rg", size), (Lines{"ab", "cd", "ef", "g"})) << size;
        // clang-format off
        EXPECT_EQ(linesOf(";a\x1A" "b\r\n", size), (Lines{";a"})) << size;
        // clang-format on
    }
}

TEST(TextReaderState, RewindStartsOverAndUnopenedReaderGives104) {
    OpenReader file("7 8");
    EXPECT_EQ(file.reader.readNumber(), 7);
    file.reader.rewind();
    EXPECT_EQ(file.reader.readNumber(), 7);

    // Never opened and without a buffer: readable stores 104 and turns the read away before either
    // the handle or the buffer is used.
    TextReader closed;
    ioResult = 0;
    EXPECT_EQ(closed.readChar(), 26);
    EXPECT_EQ(ioResult, 104);
    ioResult = 0;
}

TEST(TextReaderState, MissingFileAndPath) {
    TextReader reader;
    ioResult = 0;
    reader.name = testFolder() + "/no-such-file.txt";
    attachTextBuffer(reader, textBufferSize);
    reader.open();
    EXPECT_EQ(ioResult, 2);
    EXPECT_FALSE(reader.isOpen);
    // open writes ioResult only when it fails, so clearing it makes the next code certain to come
    // from the second call.
    ioResult = 0;
    reader.name = testFolder() + "/no-such-dir/file.txt";
    reader.open();
    EXPECT_EQ(ioResult, 3);
    ioResult = 0;
}

// ---- The text to draw: both passes' reading ---------------------------------------

struct DrawnText {
    std::uint64_t columns = 0;  // as the first pass measured them
    Encoding encoding = Encoding::codePage437;
    std::vector<std::string> lines;  // the codes the second pass drew
};

DrawnText drawnText(const std::string& bytes, std::size_t bufferSize) {
    ioResult = 0;
    TextReader r;
    r.name = writeTestFile("drawn.txt", bytes);
    attachTextBuffer(r, bufferSize);
    r.openText();
    ColumnCounts widest;
    std::uint64_t lines = 0;
    while (r.lineAhead()) {
        widest.takeWider(r.measureLine());
        ++lines;
        r.nextLine();
    }
    DrawnText drawn;
    drawn.columns = r.settleReading(widest);
    drawn.encoding = r.encoding;
    r.rewind();
    checkIoResult();
    for (; lines > 0; --lines) {
        std::string& line = drawn.lines.emplace_back();
        DrawnCode code;
        while (r.nextCharInLine(code)) line += static_cast<char>(code);
        r.nextLine();
    }
    r.close();
    return drawn;
}

struct DrawnCase {
    const char* what;
    std::string bytes;
    Encoding encoding;
    std::vector<std::string> lines;
};

constexpr Encoding cp437 = Encoding::codePage437, utf8 = Encoding::utf8;

// One malformed character turns the whole text back to code page 437, even after well-formed ones:
// "\xE2\x94\x80\xE2\x94" draws five codes. For a tab, "a\tb\n" has column 1 at the tab, so one
// blank is drawn and 7 - 1 = 6 are owed, which puts b in column 8.
TEST(TextReaderText, EncodingsTabsAndTheCodesEachLineDraws) {
    // clang-format off
    const DrawnCase cases[] = {
        {"a CR LF text keeps its tab as code 9", "a\tb\r\n", cp437, {"a\tb"}},
        {"so does a text with no line end", "a\tb", cp437, {"a\tb"}},
        {"an LF text's tab goes to the next stop", "a\tb\n", cp437, {"a       b"}},
        {"on every line, after any line end", "\tb\nab\tc\r\nabcdefgh\tx", cp437,
         {"        b", "ab      c", "abcdefgh        x"}},
        {"a UTF-8 text with CR LF: tabs go to stops", "é\r\n\tx\r\n", utf8, {"\x82", "        x"}},
        {"a lone LF after a CR is a character", "é\r\na\nb\r\n", utf8, {"\x82", "a\nb"}},
        {"wide characters take two columns", "中\tx|😀|（|？\n", utf8, {"??      x|??|( |? "}},
        {"no column: a BOM, a zero-width space", "\xEF\xBB\xBF" "a\u200Bb\n", utf8, {"ab"}},
        {"characters after one that was read ahead", "a→b|é中c|a\u0301b\n", utf8, {"a\x10" "b|\x82??c|\xA0" "b"}},
        {"drawings", "○→▶╭━╮₂ǘ▇€ß\n", utf8, {"\x09\x10\x10\xDA\xC4\xBF" "2\x81\xDB?\xE1"}},
        {"marks compose with the character before them, into code page 437 only",
         "e\u0301|A\u030A|e\u0323\u0301|a\u0301\u0301|u\u0308\u0301\n", utf8, {"\x82|\x8F|e|\xA0|\x81"}},
        {"a mark after no single code draws nothing",
         "\u0301x|\t\u0301x|\u200B\u0301x|中\u0301x\n", utf8, {"x|      x|x|??x"}},
        {"the text ends at a 26, whatever follows", "é\x1A\xCC\x81\xFF", utf8, {"\x82"}},
        {"an ASCII text is code page 437", "ab\n", cp437, {"ab"}},
        {"a code page 437 diagram is no UTF-8", "\xDA\xC4\xBF\r\n", cp437, {"\xDA\xC4\xBF"}},
        {"a character cut by the end", "\xE2\x94\x80\xE2\x94", cp437, {"\xE2\x94\x80\xE2\x94"}},
        {"a character cut by a 26", "\xE2\x94\x80\xE2\x94\x1A", cp437, {"\xE2\x94\x80\xE2\x94"}},
        {"overlong forms, a surrogate, above U+10FFFF, a stray continuation",
         "\xC0\xAF|\xE0\x9F\xBF|\xED\xA0\x80|\xF4\x90\x80\x80|\x80\n", cp437,
         {"\xC0\xAF|\xE0\x9F\xBF|\xED\xA0\x80|\xF4\x90\x80\x80|\x80"}},
        {"the longest forms", "\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF\n", utf8, {"???"}},
    };
    // clang-format on
    // Buffers of 1, 2, 3 and 5 bytes split characters, marks and line ends at refills.
    for (const std::size_t bufferSize :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, textBufferSize}) {
        // With a buffer of 1 byte the byte after an ASCII character is never in the buffer, so in
        // UTF-8 every character takes the slow path; larger buffers mix both paths, and the codes
        // must be the same.
        for (const DrawnCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", buffer " + std::to_string(bufferSize));
            const DrawnText drawn = drawnText(c.bytes, bufferSize);
            EXPECT_EQ(drawn.encoding, c.encoding);
            EXPECT_EQ(drawn.lines, c.lines);
            std::size_t widest = 0;
            for (const std::string& line : drawn.lines) widest = std::max(widest, line.size());
            // Each code fills one column, so the longest drawn line must equal the measured width.
            // For "a\tb\n" the first pass counts 1, then 7 to the stop, then 1, and the second
            // draws 9 codes.
            EXPECT_EQ(drawn.columns, widest) << "the two passes disagree";
            EXPECT_EQ(ioResult, 0);
        }
    }
}

TEST(TextReaderText, EveryReadIsChecked) {
    TextReader closed;
    ioResult = 0;
    DrawnCode code;
    try {
        closed.nextCharInLine(code);
        ADD_FAILURE() << "no FatalError";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code, 104);
    }
    ioResult = 0;
    closed.name = testFolder() + "/no-such-file.txt";
    EXPECT_THROW(closed.openText(), FatalError);
    EXPECT_EQ(ioResult, 2);
    ioResult = 0;
}

}  // namespace
