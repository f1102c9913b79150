// Buffered reading of text files.
#include "io/text_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/error_codes.h"

void ColumnCounts::takeWider(const ColumnCounts& line) {
    if (line.tabsAsOne > tabsAsOne) tabsAsOne = line.tabsAsOne;
    if (line.tabsToStops > tabsToStops) tabsToStops = line.tabsToStops;
    if (line.utf8 > utf8) utf8 = line.utf8;
}

namespace {

struct PlainTable {
    std::uint8_t entries[256];
};

// The bytes that stand for themselves in one column: all but the line ends, the end mark,
// and where tabs go to stops the tab. In UTF-8 only bytes below 128 do, and only when no
// mark follows to compose with them.
constexpr PlainTable plainTable(Encoding encoding, LineEnds lineEnds) {
    const bool utf8 = encoding == Encoding::utf8;
    const bool tabsToStops = utf8 || lineEnds == LineEnds::lf;
    PlainTable table{};
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == endMark || (b == '\n' && lineEnds == LineEnds::lf) || (b == '\t' && tabsToStops) ||
            (utf8 && b >= 0x80))
            continue;
        table.entries[b] = utf8 ? TextReader::plainBeforeNoMark : TextReader::plainByte;
    }
    return table;
}

constexpr PlainTable codePage437CrPlain = plainTable(Encoding::codePage437, LineEnds::cr);
constexpr PlainTable codePage437LfPlain = plainTable(Encoding::codePage437, LineEnds::lf);
constexpr PlainTable utf8CrPlain = plainTable(Encoding::utf8, LineEnds::cr);
constexpr PlainTable utf8LfPlain = plainTable(Encoding::utf8, LineEnds::lf);

// How the first pass counts a byte: while the text may be UTF-8, and once it cannot be.
enum MeasureClass : std::uint8_t { ordinary, tab, highByte, maybeLineEnd };

struct MeasureTable {
    MeasureClass entries[256];
};

constexpr MeasureTable measureTable(bool utf8CanWin) {
    MeasureTable table{};
    for (int b = 0; b < 256; ++b)
        table.entries[b] = b == '\t'                                ? tab
                           : b >= 0x80 && utf8CanWin                ? highByte
                           : b == '\r' || b == '\n' || b == endMark ? maybeLineEnd
                                                                    : ordinary;
    return table;
}

constexpr MeasureTable measureWhileUtf8CanWin = measureTable(true);
constexpr MeasureTable measureBytes = measureTable(false);

// A character the UTF-8 reading draws as '?' for want of a drawing (only characters of
// 128 or more come here, so '?' itself never does).
bool drawsUnknown(const Drawing& drawing) {
    return drawing.kind == unicode_drawing::twoUnknown ||
           (drawing.kind == unicode_drawing::oneCode && drawing.code == '?');
}

constexpr unsigned tabStop = 8;
// Stray bytes in a UTF-8 text, as the second pass holds them: strayBytes + their count,
// above every code point. Each byte draws as '?'.
constexpr char32_t strayBytes = 0x110000;

}  // namespace

const std::uint8_t noPlainBytes[256] = {};

TextReader::~TextReader() {
    if (isOpen) platform::closeFile(handle);
}

void TextReader::open() {
    position = 0;
    fill = 0;
    bufferOffset = 0;
    platform::FileHandle opened = platform::standardInput();
    const int code = fromStandardInput ? 0 : platform::openForReading(name, opened);
    if (code != 0) {
        ioResult = static_cast<std::uint16_t>(code);
        return;
    }
    handle = opened;
    isOpen = true;
}

void TextReader::rewind() {
    // The same open file, never the name again: a text saved under the name in the
    // meantime (a new file renamed over it) is not read, and the first pass's version
    // is the one drawn.
    startLine();
    position = 0;
    fill = 0;
    bufferOffset = 0;
    if (!readable()) return;
    const int code = platform::rewindFile(handle);
    if (code != 0) ioResult = static_cast<std::uint16_t>(code);
}

bool TextReader::unchanged() const { return !isOpen || platform::fileVersion(handle) == firstVersion; }

void TextReader::close() {
    position = 0;
    fill = 0;
    if (!isOpen) return;
    isOpen = false;
    isCopy = false;
    const int code = platform::closeFile(handle);
    handle = platform::noFile;
    if (code != 0 && ioResult == 0) ioResult = static_cast<std::uint16_t>(code);
}

int TextReader::refill() {
    if (ioResult != 0) return physicalEnd;  // after a failure nothing more is read
    bufferOffset += fill;
    position = 0;
    fill = 0;
    std::size_t got = 0;
    const int code = platform::readFile(handle, buffer.data(), buffer.size(), got);
    if (code != 0) {
        ioResult = static_cast<std::uint16_t>(code);
        return physicalEnd;
    }
    fill = static_cast<std::uint32_t>(got);
    return fill > 0 ? buffer[0] : physicalEnd;
}

void TextReader::skipLine() {
    if (!readable()) return;
    // The line's bytes in the buffer are looked through in bulk: it ends at its first CR,
    // or at an LF before it where an LF ends a line (or may: the first CR or LF decides),
    // and a 26 before either stops it unconsumed.
    for (;;) {
        const std::uint8_t* const start = buffer.data() + position;
        const std::size_t count = fill - position;
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(start, '\r', count));
        if (end == nullptr) end = start + count;
        if (lineEnds != LineEnds::cr) {
            const auto* lf = static_cast<const std::uint8_t*>(std::memchr(start, '\n', end - start));
            if (lf != nullptr) end = lf;
        }
        const auto* mark = static_cast<const std::uint8_t*>(std::memchr(start, endMark, end - start));
        if (mark != nullptr) {
            position += static_cast<std::uint32_t>(mark - start);
            return;
        }
        position += static_cast<std::uint32_t>(end - start);
        if (position < fill) break;          // at the line end
        if (fetch() == physicalEnd) return;  // the buffer refilled, unless the file is over
    }
    const std::uint8_t lineEnd = buffer[position++];
    if (lineEnds == LineEnds::undecided) noteLineEnd(lineEnd);
    if (lineEnd == '\r' && fetch() == '\n') ++position;
}

namespace {

constexpr std::size_t tokenLimit = 32;

// Converts a stored token of 1 to 32 bytes; false when it is malformed. With codePoint
// not null a token "U+" (or "u+") and hexadecimal digits is a code point as well, and
// *codePoint tells which form the token had.
bool convertToken(const std::uint8_t* token, std::size_t length, std::int32_t& result, bool* codePoint) {
    std::size_t i = 0;
    bool negative = false;
    bool hex = false;
    if (codePoint != nullptr) {
        *codePoint = length >= 2 && (token[0] == 'U' || token[0] == 'u') && token[1] == '+';
        if (*codePoint) {
            i = 2;
            hex = true;
            if (i == length) return false;
        }
    }
    if (!hex && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        if (++i == length) return false;
    }
    if (!hex && token[i] == '$') {
        hex = true;
        if (++i == length) return false;
    }
    std::uint32_t value = 0;
    const std::size_t firstDigit = i;
    for (; i < length; ++i) {
        const int digit = digitValue(token[i], hex);
        if (digit < 0) break;
        if (hex) {
            if (value >> 28 != 0) return false;  // a 1 bit would leave the 32 bits
            value = value << 4 | static_cast<std::uint32_t>(digit);
        } else {
            const std::uint64_t next = std::uint64_t{value} * 10 + static_cast<std::uint32_t>(digit);
            if (next > 2147483647u) return false;
            value = static_cast<std::uint32_t>(next);
        }
    }
    if (i != length || i == firstDigit) return false;
    if (negative) value = 0u - value;
    result = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

std::int32_t TextReader::readNumberSlowly(bool* codePoint) {
    if (!readable()) return 0;
    const std::uint8_t* const bytes = buffer.data();
    std::uint32_t start = position;
    while (start < fill && bytes[start] <= ' ' && bytes[start] != endMark) ++start;
    if (lineEnds == LineEnds::undecided) noteLineEnds(start);
    position = start;
    std::uint32_t end = start;
    while (end < fill && bytes[end] > ' ') ++end;
    if (end < fill && end != start) {
        position = end;
        return converted(bytes + start, std::min<std::size_t>(end - start, tokenLimit), codePoint);
    }
    // Byte by byte: the number reaches the end of the buffer, or there is none before a 26.
    int next = fetch();
    while (next != physicalEnd && next != endMark && next <= ' ') {
        ++position;
        if (lineEnds == LineEnds::undecided) noteLineEnd(next);
        next = fetch();
    }
    std::uint8_t token[tokenLimit];
    std::size_t length = 0;
    while (next != physicalEnd && next > ' ') {
        if (length < tokenLimit) token[length++] = static_cast<std::uint8_t>(next);
        ++position;
        next = fetch();
    }
    if (length == 0) {
        numberMissing = true;
        return 0;
    }
    return converted(token, length, codePoint);
}

std::int32_t TextReader::converted(const std::uint8_t* token, std::size_t length, bool* codePoint) {
    std::int32_t result = 0;
    if (!convertToken(token, length, result, codePoint)) {
        if (codePoint != nullptr) *codePoint = false;
        if (ioResult == 0) ioResult = invalidNumericFormat;
        return 0;
    }
    return result;
}

// ---- The text to draw -----------------------------------------------------------------

void TextReader::openText() {
    lineEnds = LineEnds::undecided;
    encoding = Encoding::codePage437;
    notes = TextNotes{};
    utf8CanWin = true;
    fileBytes = UINT64_MAX;
    plain = noPlainBytes;
    ownCodes = nullptr;
    fallback = nullptr;
    startLine();
    open();
    checkIoResult();
}

void TextReader::noteFileSize() {
    if (!platform::fileSize(handle, fileBytes)) fileBytes = UINT64_MAX;  // never decides early
    firstVersion = platform::fileVersion(handle);
}

bool TextReader::lineAhead() {
    const bool ahead = !atFileEnd();
    checkIoResult();
    return ahead;
}

void TextReader::nextLine() {
    startLine();
    skipLine();
    checkIoResult();
}

void TextReader::startLine() {
    column = 0;
    repeatCount = 0;
    hasLookahead = false;
}

// Every byte counts one column in code page 437; a tab goes to the next stop where the
// rules say so. Each character of 128 or more is decoded as UTF-8 as well and counts the
// columns it would draw; a stray byte would draw as '?'.
ColumnCounts TextReader::measureLine() {
    std::uint64_t tabsAsOne = 0, tabsToStops = 0, utf8 = 0;
    ++notes.line;
    if (readable()) {
        const MeasureClass* classOf = (utf8CanWin ? measureWhileUtf8CanWin : measureBytes).entries;
        for (;;) {
            // The measurement pass's hot loop (scripts/bench.sh): a run of bytes that are
            // one column in every reading, counted as a whole.
            std::uint32_t end = position;
            while (end < fill && classOf[buffer[end]] == ordinary) ++end;
            const std::uint32_t run = end - position;
            position = end;
            tabsAsOne += run;
            tabsToStops += run;
            utf8 += run;

            const int next = fetch();
            if (next == physicalEnd) break;
            const MeasureClass kind = classOf[next];
            if (kind == maybeLineEnd && endsLine(next)) break;
            if (kind == highByte) {
                std::uint32_t bytes = 1;
                char32_t codePoint;
                if (decodeUtf8(codePoint, bytes)) {
                    ++notes.wellFormedSequences;
                    const Drawing drawing = drawingOf(codePoint);
                    if (drawsUnknown(drawing) && (ownCodes == nullptr || ownCodes->find(codePoint) == 0)) {
                        // The fallback font may draw it: noted for the reading between the
                        // passes, which counts it as '?' if the font has no glyph for it.
                        const TextPlace place{notes.line, utf8 + 1};
                        const bool noted =
                            fallback != nullptr &&
                            fallback->note(codePoint, drawing.kind == unicode_drawing::twoUnknown, place);
                        if (!noted && notes.unknownCharacters++ == 0) {
                            notes.firstUnknownCharacter = codePoint;
                            notes.firstUnknown = place;
                        }
                    }
                    utf8 += columnsOf(drawing.kind);
                } else {
                    if (notes.strayBytes == 0) {
                        notes.firstStrayByte = static_cast<std::uint8_t>(next);
                        notes.firstStray = TextPlace{notes.line, utf8 + 1};
                    }
                    notes.strayBytes += bytes;
                    utf8 += bytes;
                    // Each character still to come has two bytes at least: when even the
                    // rest of the file cannot outweigh the stray bytes, the text is code
                    // page 437, and the rest is counted as bytes.
                    const std::uint64_t read = bufferOffset + position;
                    const std::uint64_t rest = fileBytes > read ? fileBytes - read : 0;
                    if (notes.wellFormedSequences + rest / 2 < 10 * notes.strayBytes) {
                        utf8CanWin = false;
                        classOf = measureBytes.entries;
                    }
                }
                tabsAsOne += bytes;
                tabsToStops += bytes;
                continue;
            }
            ++position;
            ++tabsAsOne;
            if (kind == tab) {
                tabsToStops += tabStop - tabsToStops % tabStop;
                utf8 += tabStop - utf8 % tabStop;
            } else {
                ++tabsToStops;  // a lone LF after a CR
                ++utf8;
            }
        }
    }
    checkIoResult();
    return ColumnCounts{tabsAsOne, tabsToStops, utf8};
}

std::uint64_t TextReader::settleReading(const ColumnCounts& widest) {
    if (lineEnds == LineEnds::undecided) lineEnds = LineEnds::cr;  // one line: the old rules
    const bool lfLines = lineEnds == LineEnds::lf;
    if (notes.wellFormedSequences > 0 && notes.wellFormedSequences >= 10 * notes.strayBytes) {
        encoding = Encoding::utf8;
        plain = (lfLines ? utf8LfPlain : utf8CrPlain).entries;
    } else {
        encoding = Encoding::codePage437;
        plain = (lfLines ? codePage437LfPlain : codePage437CrPlain).entries;
    }
    return inReading(widest);
}

std::uint64_t TextReader::inReading(const ColumnCounts& counts) const {
    if (encoding == Encoding::utf8) return counts.utf8;
    return lineEnds == LineEnds::lf ? counts.tabsToStops : counts.tabsAsOne;
}

// The first byte (128 or more) is in the buffer. True with the code point when the
// character is well-formed: shortest form, no surrogate, at most U+10FFFF. Otherwise
// false, with the first byte consumed and the continuation bytes that were right so
// far, never a byte that may begin something else (a line end, 26, another character).
bool TextReader::decodeUtf8(char32_t& codePoint, std::uint32_t& consumed) {
    const std::uint8_t lead = buffer[position];
    ++position;
    consumed = 1;
    int more = 0;
    char32_t value = 0;
    int low = 0x80, high = 0xBF;    // the range of the next continuation byte
    if (lead < 0xC2) return false;  // a continuation byte, or C0 and C1 (overlong)
    if (lead < 0xE0) {
        more = 1;
        value = lead & 0x1Fu;
    } else if (lead < 0xF0) {
        more = 2;
        value = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead < 0xF5) {
        more = 3;
        value = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;   // overlong below U+10000
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return false;
    }
    for (; more > 0; --more) {
        const int next = fetch();
        if (next < low || next > high) return false;  // the physical end and 26 too
        ++position;
        ++consumed;
        value = value << 6 | (static_cast<char32_t>(next) & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    codePoint = value;
    return true;
}

bool TextReader::nextCharInLineSlowly(DrawnCode& code) {
    if (repeatCount > 0) {
        --repeatCount;
        ++column;
        code = repeatCode;
        return true;
    }
    const bool more = encoding == Encoding::utf8 ? nextCodeOfUtf8(code) : nextCodeOfBytes(code);
    checkIoResult();
    return more;
}

// A tab goes to the next column that is a multiple of 8: one blank now, the rest owed.
void TextReader::startTab(DrawnCode& code) {
    owe(' ', static_cast<unsigned>(tabStop - 1 - column % tabStop));
    ++column;
    code = ' ';
}

bool TextReader::nextCodeOfBytes(DrawnCode& code) {
    if (!readable()) return false;
    const int next = fetch();
    if (endsLine(next)) return false;
    ++position;
    if (next == '\t' && lineEnds == LineEnds::lf) {
        startTab(code);
        return true;
    }
    ++column;
    code = static_cast<std::uint8_t>(next);
    return true;
}

bool TextReader::nextCodeOfUtf8(DrawnCode& code) {
    if (!readable()) return false;
    for (;;) {
        char32_t character;
        if (hasLookahead) {
            hasLookahead = false;
            character = lookahead;
        } else {
            const int next = fetch();
            if (endsLine(next)) return false;
            std::uint32_t consumed;
            if (next < 0x80) {
                ++position;
                character = static_cast<char32_t>(next);
            } else if (!decodeUtf8(character, consumed)) {
                character = strayBytes + consumed;
            }
        }
        if (character == '\t') {
            startTab(code);
            return true;
        }
        if (character > strayBytes) {
            code = '?';
            if (character > strayBytes + 1) owe('?', static_cast<unsigned>(character - strayBytes - 1));
            ++column;
            return true;
        }
        const Drawing drawing = drawingOf(character);
        // A character that takes columns and has a glyph of its own draws it, in the
        // first of two columns for a wide one; the marks after it draw nothing.
        const DrawnCode own = ownCodeOf(character);
        if (own != 0 && columnsOf(drawing.kind) != 0) {
            code = own;
            if (columnsOf(drawing.kind) == 2) owe(nothingDrawn, 1);
            ++column;
            return true;
        }
        // A letter of the fallback font, over its two columns for a wide one (the second
        // column's code is the one after the first's).
        if (fallback != nullptr && character < strayBytes && drawsUnknown(drawing)) {
            const DrawnCode letter = fallback->codeOf(character);
            if (letter != 0) {
                code = letter;
                if (drawing.kind == unicode_drawing::twoUnknown) owe(letter + 1, 1);
                ++column;
                return true;
            }
        }
        switch (drawing.kind) {
        case unicode_drawing::oneCode: code = composeFollowingMarks(character, drawing.code); break;
        case unicode_drawing::codeAndBlank:
            code = drawing.code;
            owe(' ', 1);
            break;
        case unicode_drawing::twoUnknown:
            code = '?';
            owe('?', 1);
            break;
        default:
            // No column: a format character, an enclosing mark, or a mark that follows
            // no character drawn as one code (a line start, a tab, a wide character, a
            // format character, or a mark that did not compose).
            continue;
        }
        ++column;
        return true;
    }
}

// A character drawn as one code takes in the marks after it while they compose into a
// character of code page 437: e U+0301 is é, drawn by the file's own glyph of é where it
// has one. The first mark that does not compose is consumed and draws nothing; a
// character that is no mark waits in the lookahead.
DrawnCode TextReader::composeFollowingMarks(char32_t character, DrawnCode code) {
    for (;;) {
        const int next = fetch();
        if (next < unicode_drawing::lowestMarkLeadByte) return code;  // the physical end too
        char32_t following;
        std::uint32_t consumed;
        if (!decodeUtf8(following, consumed)) following = strayBytes + consumed;
        if (following > strayBytes || drawingOf(following).kind != unicode_drawing::mark) {
            lookahead = following;
            hasLookahead = true;
            return code;
        }
        const unicode_drawing::Composition* composed = compositionOf(character, following);
        if (composed == nullptr) return code;
        character = composed->composed;
        const DrawnCode own = ownCodeOf(character);
        code = own != 0 ? own : composed->code;
    }
}
