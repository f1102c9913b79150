// Characters, line ends, the end of a file and numbers, byte for byte.
#include "text_reader.h"

#include <gtest/gtest.h>

#include "temp_file.h"
#include "text_buffer.h"

namespace {

struct OpenReader {
    TextReader reader;
    explicit OpenReader(const std::string& bytes, std::size_t bufferSize = textBufferSize) {
        ioResult = 0;
        reader.name = writeTestFile("reader.txt", bytes);
        attachTextBuffer(reader, bufferSize);
        reader.open();
    }
    ~OpenReader() {
        reader.close();
        ioResult = 0;
    }
};

// The lines of a file as the reader splits them.
std::vector<std::string> linesOf(const std::string& bytes) {
    OpenReader file(bytes);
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

TEST(TextReaderLines, SplitAtCrAndCrLfOnly) {
    EXPECT_EQ(linesOf("ab\r\ncd\r\n"), (Lines{"ab", "cd"}));
    EXPECT_EQ(linesOf("ab\rcd"), (Lines{"ab", "cd"}));
    EXPECT_EQ(linesOf("ab\r\n\nx\r\n"), (Lines{"ab", "\nx"}));  // CR LF LF: the second LF is a character
    EXPECT_EQ(linesOf("ab\ncd\n"), (Lines{"ab\ncd\n"}));        // LF alone never ends a line
    EXPECT_EQ(linesOf("ab\r\n\r\n"), (Lines{"ab", ""}));
    EXPECT_EQ(linesOf("ab"), (Lines{"ab"}));
    EXPECT_EQ(linesOf(""), (Lines{}));
    // clang-format off
    EXPECT_EQ(linesOf("ab\x1A" "cd\r\n"), (Lines{"ab"}));  // a stored 26 ends the file
    // clang-format on
}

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

TEST(TextReaderLines, EmptyFileKeepsPositionZero) {
    OpenReader file("");
    EXPECT_TRUE(file.reader.atFileEnd());
    EXPECT_EQ(file.reader.readChar(), 26);
    EXPECT_EQ(file.reader.readChar(), 26);
    EXPECT_EQ(file.reader.position, 0u);
    EXPECT_EQ(file.reader.readNumber(), 0);
    EXPECT_EQ(ioResult, 0);
}

struct NumberCase {
    const char* text;
    std::int32_t value;
    std::uint16_t code;
};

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
        if (ioResult == 0) {
            EXPECT_TRUE(file.reader.atFileEnd()) << "whole token consumed: " << c.text;
        }
    }
}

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
    bytes += std::string(textBufferSize * 2 - bytes.size() - 1, 'x');
    bytes += "\r\nz";
    OpenReader file(bytes);
    TextReader& r = file.reader;
    ASSERT_EQ(r.readNumber(), 12345);
    std::size_t count = 0;
    while (!r.atLineEnd() && ioResult == 0) {
        r.readChar();
        ++count;
    }
    EXPECT_EQ(count, textBufferSize * 2 - (textBufferSize + 3) - 1);  // the blank and the x's
    r.skipLine();
    EXPECT_EQ(r.readChar(), 'z');
    EXPECT_EQ(ioResult, 0);
}

TEST(TextReaderState, RewindStartsOverAndUnopenedReaderGives104) {
    OpenReader file("7 8");
    EXPECT_EQ(file.reader.readNumber(), 7);
    file.reader.rewind();
    EXPECT_EQ(file.reader.readNumber(), 7);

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
    ioResult = 0;
    reader.name = testFolder() + "/no-such-dir/file.txt";
    reader.open();
    EXPECT_EQ(ioResult, 3);
    ioResult = 0;
}

}  // namespace
