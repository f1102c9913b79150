// Buffered reading of text files: characters, line ends, the end of the file (a stored
// byte 26 or the physical end) and numbers; and, for the text to draw, its reading
// (code page 437 or UTF-8) and the codes each line draws.
//
// Line ends: the first CR or LF of a file decides. After a CR a line ends at CR or CR LF
// and a lone LF is an ordinary character; after an LF, CR, CR LF and LF each end a line.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "io/io_result.h"
#include "io/code_point_table.h"
#include "io/digits.h"
#include "io/fallback_characters.h"
#include "platform/file.h"
#include "io/unicode_drawing.h"
#include "platform/error_codes.h"

constexpr std::uint8_t endMark = 26;

enum class LineEnds : std::uint8_t { undecided, cr, lf };
enum class Encoding : std::uint8_t { codePage437, utf8 };

// The columns of one line, or of the widest line, in each way the text may be read.
struct ColumnCounts {
    std::uint64_t tabsAsOne = 0;    // code page 437, CR line ends: a tab is one code 9
    std::uint64_t tabsToStops = 0;  // code page 437, LF line ends: a tab goes to a stop
    std::uint64_t utf8 = 0;         // UTF-8: drawn columns, tabs to stops

    void takeWider(const ColumnCounts& line);
};

// What the first pass notes besides the columns: how much of the text is UTF-8, and what
// the UTF-8 reading would draw as '?'.
struct TextNotes {
    std::uint64_t line = 0;                 // the line measureLine is in
    std::uint64_t wellFormedSequences = 0;  // characters of two to four bytes
    std::uint64_t strayBytes = 0;           // bytes of 128 or more in none of them
    std::uint8_t firstStrayByte = 0;
    TextPlace firstStray;
    std::uint64_t unknownCharacters = 0;  // characters without a drawing: '?'
    char32_t firstUnknownCharacter = 0;
    TextPlace firstUnknown;
};

// plain[] tables: which bytes nextCharInLine hands on as they are.
extern const std::uint8_t noPlainBytes[256];

struct TextReader {
    std::string name;
    bool isOpen = false;
    // Reading an unnamed copy of the named file (copyUnlessRegular).
    bool isCopy = false;
    // The text named "-": standard input, which open takes instead of a named file and
    // copyUnlessRegular always copies.
    bool fromStandardInput = false;
    std::string copyFolder;  // the temporary folder, named by the error line when the copy fails
    platform::FileHandle handle = platform::noFile;
    std::vector<std::uint8_t> buffer;  // attached before open; its size is one refill
    std::uint32_t position = 0;
    std::uint32_t fill = 0;
    std::uint64_t bufferOffset = 0;  // where buffer[0] lies in the file

    // How the file is read. A definition file is code page 437 bytes; the text to draw
    // is settled by the first pass (measureLine and settleReading).
    LineEnds lineEnds = LineEnds::undecided;
    Encoding encoding = Encoding::codePage437;
    TextNotes notes;
    // False once the stray bytes are too many for the rest of the file to make the text
    // UTF-8: the first pass then counts bytes only.
    bool utf8CanWin = true;
    std::uint64_t fileBytes = UINT64_MAX;  // the size of the file the first pass reads, once known
    platform::FileVersion firstVersion;    // the file's size and time as the first pass began
    // Bytes that nextCharInLine hands on as they are, one column each (the tables in
    // text_reader.cpp); settleReading picks the one of the text's reading.
    const std::uint8_t* plain = noPlainBytes;
    // The characters of a UTF-8 text that the definition file draws by their code
    // points (set for the second pass); none while it is null, never empty.
    const CodePointTable* ownCodes = nullptr;
    // The characters of a UTF-8 text that neither ownCodes nor the code page 437 rules
    // draw: the first pass notes them here, the second draws those whose glyphs the
    // fallback font gave. None while it is null.
    FallbackCharacters* fallback = nullptr;

    // What nextCharInLine still owes of the line it is in.
    std::uint64_t column = 0;  // codes delivered since the line began
    DrawnCode repeatCode = 0;  // owed: repeatCount more of repeatCode
    std::uint8_t repeatCount = 0;
    bool hasLookahead = false;  // a character read past the one drawn
    char32_t lookahead = 0;

    TextReader() = default;
    // A reader owns its file: it is never copied, and one still open when the reader
    // goes (a run that ended by a FatalError) is closed then, with ioResult left alone.
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();

    void open();
    // Back to the first byte of the same open file (or copy).
    void rewind();
    // False when the open file's size or time is no longer what noteFileSize saw: it was
    // written to since the first pass began.
    bool unchanged() const;
    void close();

    // The definition file's reading: bytes, line ends, numbers. Not checked: the caller
    // tests ioResult after each statement.
    std::uint8_t readChar() {
        if (!readable()) return endMark;
        const int next = fetch();
        if (next == physicalEnd) return endMark;
        ++position;
        if (lineEnds == LineEnds::undecided) noteLineEnd(next);
        return static_cast<std::uint8_t>(next);
    }
    bool atFileEnd() {
        if (!readable()) return false;
        const int next = fetch();
        return next == physicalEnd || next == endMark;
    }
    bool atLineEnd() {
        if (!readable()) return false;
        return endsLine(fetch());
    }
    void skipLine();
    // With codePoint not null, "U+" and hexadecimal digits is read as well, and
    // *codePoint says whether the number had that form (it is false when no number is
    // there or the token is malformed).
    std::int32_t readNumber(bool* codePoint = nullptr) {
        if (codePoint != nullptr) *codePoint = false;
        numberMissing = false;
        // The common number, a '-' sign or none and one to nine decimal digits, when its
        // separators, its digits and the byte after them lie in the buffer: taken from it
        // directly (nine digits stay below 2147483647). Every other number, and any number
        // while a failure is pending or the file is not open, goes the general way.
        if (ioResult == 0 && isOpen) {
            const std::uint8_t* const bytes = buffer.data();
            std::uint32_t at = position;
            while (at < fill && bytes[at] <= ' ' && bytes[at] != endMark) ++at;
            if (lineEnds == LineEnds::undecided) noteLineEnds(at);
            position = at;  // the separators are consumed in either case
            const bool negative = at < fill && bytes[at] == '-';
            if (negative) ++at;
            const std::uint32_t firstDigit = at;
            std::uint32_t value = 0;
            if (at + 8 <= fill) {
                // Up to seven digits and the byte after them, eight bytes at once.
                std::uint64_t w;
                std::memcpy(&w, bytes + at, sizeof w);
                const std::uint32_t digits = leadingDigits(w);
                if (digits != 0 && digits < 8 && ((w >> (8 * digits)) & 0xFF) <= ' ') {
                    position = at + digits;
                    value = digitsValue(w, digits);
                    return static_cast<std::int32_t>(negative ? 0u - value : value);
                }
            }
            for (unsigned digit; at < fill && (digit = bytes[at] - unsigned{'0'}) <= 9; ++at)
                value = value * 10 + digit;
            if (at < fill && bytes[at] <= ' ' && at != firstDigit && at - firstDigit <= 9) {
                position = at;
                return static_cast<std::int32_t>(negative ? 0u - value : value);
            }
        }
        return readNumberSlowly(codePoint);
    }
    // True when the last readNumber found no number: the file ended (a 26 or its
    // physical end) where one was to come.
    bool numberMissing = false;

    // The text to draw, read the same way by both passes. Every operation tests ioResult
    // itself.
    //   first pass:  openText; while lineAhead: measureLine, nextLine; settleReading
    //   second pass: rewind; for each line: while nextCharInLine, stamp; nextLine
    void openText();
    bool lineAhead();
    // Notes the size of the file, opened (or copied) and not yet read, for measureLine,
    // and its version, for unchanged.
    void noteFileSize();
    // Reads the rest of the line and counts its columns in every reading.
    ColumnCounts measureLine();
    // Decides the reading from what the first pass saw: UTF-8 when its characters of more
    // than one byte outnumber its stray bytes by at least 10 to 1 (each stray byte then
    // draws as '?'), code page 437 otherwise. Returns the widest line's columns.
    std::uint64_t settleReading(const ColumnCounts& widest);
    // The count of the settled reading.
    std::uint64_t inReading(const ColumnCounts& counts) const;
    // The next code of the line, one column; false at its end (nothing is consumed then).
    // A code of 256 or more is one of ownCodes (io/code_point_table.h).
    bool nextCharInLine(DrawnCode& code) {
        // The common character: a byte handed on as it is, from the buffer (no failure can
        // be pending: every read is checked). A UTF-8 character below 128 goes this way
        // only when the byte after it is in the buffer and can begin no mark.
        if (repeatCount == 0 && !hasLookahead && position < fill) {
            const std::uint8_t next = buffer[position];
            const std::uint8_t kind = plain[next];
            if (kind == plainByte || (kind == plainBeforeNoMark && position + 1 < fill &&
                                      buffer[position + 1] < unicode_drawing::lowestMarkLeadByte)) {
                ++position;
                ++column;
                code = next;
                return true;
            }
        }
        return nextCharInLineSlowly(code);
    }
    // The codes of the line that are its bytes as they stand, as many as lie together in
    // the buffer: the bytes nextCharInLine would hand back one by one on its quick path,
    // taken as a run and consumed, one column each. The run ends where that path would
    // end (at a line end, a 26, a tab that goes to a stop, a byte of a UTF-8 character)
    // and at the end of the buffer; nextCharInLine reads what follows. Returns the
    // number of codes, placed at run.
    std::uint32_t takePlainRun(const std::uint8_t*& run) {
        run = buffer.data() + position;
        if (repeatCount != 0 || hasLookahead) return 0;
        std::uint32_t end = position;
        // The second pass's hot loop (scripts/bench.sh): benchmark any change.
        for (; end < fill; ++end) {
            const std::uint8_t kind = plain[buffer[end]];
            if (kind == plainByte) continue;
            if (kind != plainBeforeNoMark || end + 1 >= fill || buffer[end + 1] >= unicode_drawing::lowestMarkLeadByte)
                break;
        }
        const std::uint32_t count = end - position;
        position = end;
        column += count;
        return count;
    }
    // Skips what is left of the line and its line end.
    void nextLine();

    // The next byte, or physicalEnd; consumes nothing.
    static constexpr int physicalEnd = -1;
    int fetch() { return position < fill ? buffer[position] : refill(); }
    int refill();
    // False when nothing may be read: an error is pending, or the file is not open
    // (which sets ioResult to 104).
    bool readable() {
        if (ioResult != 0) return false;
        if (isOpen) return true;
        ioResult = fileNotOpenForInput;
        return false;
    }

    // Whether the byte ends a line by this file's rule; the first CR or LF decides it.
    bool endsLine(int next) {
        if (next == '\r' || next == '\n') {
            if (lineEnds == LineEnds::undecided) noteLineEnd(next);
            return next == '\r' || lineEnds == LineEnds::lf;
        }
        return next == physicalEnd || next == endMark;
    }
    // Called for a byte met while the line ends are undecided. A 26 that readChar
    // consumes ends the file for this rule: what follows it decides nothing.
    void noteLineEnd(int consumed) {
        if (consumed == '\r' || consumed == endMark) lineEnds = LineEnds::cr;
        if (consumed == '\n') lineEnds = LineEnds::lf;
    }
    // noteLineEnd for each byte from position up to end, consumed together.
    void noteLineEnds(std::uint32_t end) {
        for (std::uint32_t i = position; i < end && lineEnds == LineEnds::undecided; ++i) noteLineEnd(buffer[i]);
    }

    // plain[] entries other than 0 (a byte that does not stand for itself).
    static constexpr std::uint8_t plainByte = 1, plainBeforeNoMark = 2;
    // readNumber's reading of a number that its quick path leaves: the token from the
    // buffer while it and the byte after it lie there, otherwise byte by byte through
    // refills; and the conversion of a token of 1 to 32 bytes, which sets 106 when it is
    // malformed.
    std::int32_t readNumberSlowly(bool* codePoint);
    std::int32_t converted(const std::uint8_t* token, std::size_t length, bool* codePoint);
    bool nextCharInLineSlowly(DrawnCode& code);
    bool nextCodeOfBytes(DrawnCode& code);
    bool nextCodeOfUtf8(DrawnCode& code);
    DrawnCode composeFollowingMarks(char32_t character, DrawnCode code);
    // The file's own code for the character, or 0.
    DrawnCode ownCodeOf(char32_t character) const { return ownCodes != nullptr ? ownCodes->find(character) : 0; }
    bool decodeUtf8(char32_t& codePoint, std::uint32_t& consumed);
    void startLine();
    void startTab(DrawnCode& code);
    void owe(DrawnCode code, unsigned count) {
        repeatCode = code;
        repeatCount = static_cast<std::uint8_t>(count);
    }
};
