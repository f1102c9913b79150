// The definition file loader: records of glyphs, pattern rows, ends of pattern sets
// with their code lists, pitches and comments, read byte by byte through a TextReader.
#include "font/cell_font.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fatal_error.h"
#include "text_buffer.h"
#include "io/text_reader.h"
#include "platform/error_codes.h"
#include "platform/file.h"

namespace {

constexpr std::uint8_t commentRecord = ';';
constexpr std::uint8_t pitchRecord = '%';
constexpr std::uint8_t numberedGlyphRecord = '#';
constexpr std::uint8_t literalGlyphRecord = '"';
constexpr std::uint8_t patternRowRecord = '\'';
constexpr std::uint8_t setEndRecord = '>';
constexpr std::uint8_t fallbackFontRecord = '@';
constexpr std::size_t fontNameLimit = 4096;

constexpr std::size_t reservedHighBlocks = 16 * 1024;
constexpr std::size_t reservedHighEntries = 48 * 1024;
constexpr std::uint32_t rowDotLimit = 31;  // a 32-bit row holds its marker and 31 dots

// What exists only while the file is read.
struct LoadState {
    TextReader reader;
    bool invert = false;
    PatternRow pendingRows[patternSetRowLimit + 1] = {};  // numbered from 1
    std::uint64_t rowCount = 0;                           // exact: it may run far past 31
    CellCode rangeStart = 0;
};

// Far above any real definition file (the shipped ones are below 1 MB): a larger file,
// or one that is no regular file (/dev/zero, a FIFO), is refused before it is read.
constexpr std::uint64_t definitionFileLimit = 16u << 20;

// A file that ends inside a record was cut short (a full disk, an interrupted copy):
// it would draw with the missing numbers read as 0.
[[noreturn]] void raiseCutOff() {
    raiseFatalError(diskReadError,
                    "ends inside a record: the file is cut off (a glyph's numbers, a pattern "
                    "row's closing ' or a code list's closing 0 are missing)");
}

// True at the physical end of the file, where a record still needs a byte.
bool atPhysicalEnd(TextReader& reader) {
    const bool atEnd = reader.readable() && reader.fetch() == TextReader::physicalEnd;
    checkIoResult();
    return atEnd;
}

// One number and its test: a malformed number or a read error first, then the end of
// the file, then the range.
std::int32_t readNumberIn(TextReader& reader, std::int32_t low, std::int32_t high) {
    const std::int32_t value = reader.readNumber();
    checkIoResult();
    if (reader.numberMissing) raiseCutOff();
    if (value < low || value > high) raiseFatalError(rangeCheckError);
    return value;
}

void readPitch(LoadState& state, CellFont& font) {
    font.pitch.hPitch = static_cast<std::uint8_t>(readNumberIn(state.reader, 0, 255));
    font.pitch.vPitch = static_cast<std::uint8_t>(readNumberIn(state.reader, 0, 255));
}

// The glyph of a code point above U+007F, made or found by its table entry.
Glyph& pointGlyph(CellFont& font, char32_t codePoint) {
    DrawnCode code = font.codePoints.empty() ? 0 : font.codePoints.find(codePoint);
    if (code == 0) {
        code = static_cast<DrawnCode>(firstPointCode + font.pointGlyphs.size());
        font.pointGlyphs.emplace_back();
        font.codePoints.set(codePoint, code);
    }
    return font.pointGlyphs[code - firstPointCode];
}

void readGlyph(LoadState& state, CellFont& font, bool literalForm) {
    TextReader& reader = state.reader;
    std::int32_t code;
    bool codePointForm = false;
    if (literalForm) {
        if (atPhysicalEnd(reader)) raiseCutOff();
        code = reader.readChar();
        reader.readChar();  // normally the closing double quote; ignored whatever it is
        checkIoResult();
    } else {
        code = reader.readNumber(&codePointForm);
        checkIoResult();
        if (reader.numberMissing) raiseCutOff();
        // A code point is a character (no surrogate, none above U+10FFFF); a code of
        // code page 437 is 0..255.
        const bool inRange = codePointForm ? code >= 0 && static_cast<char32_t>(code) <= lastCodePoint &&
                                                 (code < 0xD800 || code > 0xDFFF)
                                           : code >= 0 && code <= 255;
        if (!inRange) raiseFatalError(rangeCheckError);
    }
    const auto xMin = static_cast<std::int8_t>(readNumberIn(reader, -90, 90));
    const auto xMax = static_cast<std::int8_t>(readNumberIn(reader, -90, 90));
    const auto yMin = static_cast<std::int8_t>(readNumberIn(reader, -90, 90));
    const auto yMax = static_cast<std::int8_t>(readNumberIn(reader, -90, 90));

    FontExtent& extent = font.extent;
    if (xMin < extent.xMin) extent.xMin = xMin;
    if (xMax > extent.xMax) extent.xMax = xMax;
    if (yMin < extent.yMin) extent.yMin = yMin;
    if (yMax > extent.yMax) extent.yMax = yMax;

    // Both spans negative give a positive count: those cells are read and kept, and
    // the glyph still draws nothing.
    const int cellCount = (yMax - yMin + 1) * (xMax - xMin + 1);
    if (cellCount < 0) raiseFatalError(rangeCheckError);

    // U+0000..U+007F are the same characters as the codes 0..127 in either reading.
    Glyph& glyph = codePointForm && code > 0x7F ? pointGlyph(font, static_cast<char32_t>(code))
                                                : font.glyphTable[static_cast<std::size_t>(code)];
    glyph = Glyph{xMin, xMax, yMin, yMax, {}};
    glyph.cells.resize(static_cast<std::size_t>(cellCount));
    for (CellCode& cell : glyph.cells)
        cell = static_cast<CellCode>(readNumberIn(reader, 0, static_cast<std::int32_t>(cellCodeLimit)));
}

// Eight dots of a pattern row at once: the bytes at p, when none of them ends the row (an
// apostrophe or a control character), become the eight bits of their dots, the first
// byte the leftmost; a blank is 0, any other byte 1. Returns false, with bits unchanged,
// where one of them ends the row.
bool eightDots(const std::uint8_t* p, PatternRow& bits) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    // A byte below 32 sets its high bit in (w - 32 x ones) & ~w; an apostrophe turns
    // into 0 under the XOR, and 0 sets its high bit in (q - ones) & ~q.
    const std::uint64_t quotes = w ^ (ones * patternRowRecord);
    if ((((w - ones * ' ') & ~w) | ((quotes - ones) & ~quotes)) & highs) return false;
    // The high bit of every byte that is not a blank, brought down to bit 0 of its byte,
    // then the eight gathered into the top byte by one multiplication.
    const std::uint64_t blanks = w ^ (ones * ' ');
    const std::uint64_t inked = ((((blanks & ~highs) + ~highs) | blanks) & highs) >> 7;
    bits = static_cast<PatternRow>((inked * 0x8040201008040201u) >> 56);
    return true;
}

// The dots of a pattern row that lie in the buffer, taken from it directly: bytes of 32
// and more but the apostrophe are dots, as readChar would hand them back, and the byte
// that ends the row is consumed as readChar would consume it. True when the row ended
// there; false at the end of the buffer. Every read so far was checked, so no failure is
// pending.
bool takeBufferedDots(TextReader& reader, PatternRow flip, PatternRow& value, std::uint32_t& dots) {
    const std::uint8_t* const bytes = reader.buffer.data();
    std::uint32_t at = reader.position;
    for (; at < reader.fill; ++at) {
        const std::uint8_t c = bytes[at];
        if (c == patternRowRecord || c < ' ') {
            reader.position = at + 1;
            if (reader.lineEnds == LineEnds::undecided) reader.noteLineEnd(c);
            return true;
        }
        PatternRow eight;
        if (at + 8 <= reader.fill && dots + 8 <= rowDotLimit && eightDots(bytes + at, eight)) {
            value = value << 8 | (eight ^ (flip * 0xFFu));
            dots += 8;
            at += 7;
            continue;
        }
        if (dots == rowDotLimit) raiseFatalError(rangeCheckError);
        value = 2 * value + ((c == ' ' ? 0 : 1) ^ flip);
        ++dots;
    }
    reader.position = at;
    return false;
}

void readPatternRow(LoadState& state, CellFont& font) {
    TextReader& reader = state.reader;
    const PatternRow flip = state.invert ? 1 : 0;
    PatternRow value = 1;  // the marker alone: a row of no dots
    std::uint32_t dots = 0;
    while (!takeBufferedDots(reader, flip, value, dots)) {
        // The first byte of a refilled buffer; at the end of the file the row is cut off.
        if (atPhysicalEnd(reader)) raiseCutOff();
        const std::uint8_t c = reader.readChar();
        checkIoResult();
        if (c == patternRowRecord || c < ' ') break;
        if (dots == rowDotLimit) raiseFatalError(rangeCheckError);
        value = 2 * value + ((c == ' ' ? 0 : 1) ^ flip);
        ++dots;
    }
    // The character that ended the row has been consumed: the closing apostrophe, or a
    // control character such as CR or TAB (26 at the physical end of the file).
    ++state.rowCount;
    if (state.rowCount <= patternSetRowLimit) state.pendingRows[state.rowCount] = value;
    if (dots > font.dotWidth) font.dotWidth = dots;
}

// "@ name": the rest of the line, blanks before and after it left out, names the font of
// the letters the file does not draw; empty, no such font.
void readFallbackFont(LoadState& state, CellFont& font) {
    TextReader& reader = state.reader;
    std::string name;
    while (!reader.atLineEnd()) {
        checkIoResult();
        const std::uint8_t c = reader.readChar();
        checkIoResult();
        if (name.empty() && (c == ' ' || c == '\t')) continue;
        // A control character (a NUL above all) names no file: the platform would take
        // the name up to it.
        if (c < ' ' && c != '\t') raiseFatalError(rangeCheckError);
        if (name.size() == fontNameLimit) raiseFatalError(rangeCheckError);
        name.push_back(static_cast<char>(c));
    }
    checkIoResult();
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    font.fallbackFont = std::move(name);
    font.fallbackFontNamed = true;
}

// The 64 entries of a page's blocks or of a block's codes that entry names, made from
// its one set the first time only part of it is mapped. The group's vector may move.
template <typename Entry>
Entry* ownGroup(std::uint32_t& entry, std::vector<Entry>& groups) {
    if (entry < highOwnEntries) {
        const auto group = static_cast<std::uint32_t>(groups.size() >> highBlockBits);
        groups.resize(groups.size() + highGroupSize, static_cast<Entry>(entry));
        entry = highOwnEntries + group;
    }
    return &groups[(entry - highOwnEntries) << highBlockBits];
}

// Makes the pages up to the one given, all set 0.
void reachHighPage(CellFont& font, CellCode page) {
    if (font.highPages.empty()) {
        // Room for what the shipped files split, made once rather than grown.
        font.highBlocks.reserve(reservedHighBlocks);
        font.highEntries.reserve(reservedHighEntries);
    }
    if (page >= font.highPages.size()) font.highPages.resize(page + 1, 0);
}

// Maps the codes first..last of one page to the set: the blocks wholly in the range one
// entry each, the parts at its ends through their blocks' own entries.
void mapPartOfPage(CellFont& font, CellCode first, CellCode last, std::uint16_t set) {
    std::uint32_t& pageEntry = font.highPages[first >> highPageBits];
    if (pageEntry == set) return;  // the whole page draws the set already
    std::uint32_t* blocks = ownGroup(pageEntry, font.highBlocks);
    for (CellCode code = first; code <= last;) {
        const CellCode blockLast = code | (highGroupSize - 1);
        const CellCode end = std::min(last, blockLast);
        std::uint32_t& blockEntry = blocks[(code >> highBlockBits) & (highGroupSize - 1)];
        if ((code & (highGroupSize - 1)) == 0 && end == blockLast) {
            blockEntry = set;
        } else if (blockEntry != set) {
            std::uint16_t* entries = ownGroup(blockEntry, font.highEntries);
            for (CellCode c = code; c <= end; ++c) entries[c & (highGroupSize - 1)] = set;
        }
        code = end + 1;
    }
}

// Maps the codes first..last, all of 32767 or more, to the set: the pages wholly in the
// range one entry each.
void mapHighCodes(CellFont& font, CellCode first, CellCode last, std::uint16_t set) {
    reachHighPage(font, last >> highPageBits);
    for (CellCode code = first; code <= last;) {
        const CellCode pageLast = code | ((CellCode{1} << highPageBits) - 1);
        const CellCode end = std::min(last, pageLast);
        if ((code & ((CellCode{1} << highPageBits) - 1)) == 0 && end == pageLast)
            font.highPages[code >> highPageBits] = set;
        else
            mapPartOfPage(font, code, end, set);
        code = end + 1;
    }
}

void mapCode(CellFont& font, CellCode code, std::uint16_t set) {
    if (code < codeMapSize) {
        font.codeMap[code] = set;
        return;
    }
    mapHighCodes(font, code, code, set);
}

void mapCodes(LoadState& state, CellFont& font, std::uint16_t set) {
    const auto limit = static_cast<std::int32_t>(cellCodeLimit);
    // A code "n" waits for the entry after it: "n -m" maps n..m in one go.
    bool pending = false;
    for (;;) {
        const std::int32_t entry = readNumberIn(state.reader, -limit, limit);
        if (entry >= static_cast<std::int32_t>(codeMapSize) || -entry >= static_cast<std::int32_t>(codeMapSize))
            font.wideCodes = true;
        if (entry >= 0) {
            if (pending) mapCode(font, state.rangeStart, set);
            if (entry == 0) return;
            state.rangeStart = static_cast<CellCode>(entry);
            pending = true;
        } else {
            // "-m" maps from the range start up to m; a start above m maps nothing.
            const auto last = static_cast<CellCode>(-entry);
            if (state.rangeStart > last) {
                if (pending) mapCode(font, state.rangeStart, set);
                pending = false;
                continue;
            }
            pending = false;
            CellCode code = state.rangeStart;
            for (; code <= last && code < codeMapSize; ++code) font.codeMap[code] = set;
            if (code <= last) mapHighCodes(font, code, last, set);
            state.rangeStart = last;
        }
    }
}

void readSetEnd(LoadState& state, CellFont& font) {
    if (font.patternSetTable.size() == patternSetLimit) raiseFatalError(rangeCheckError);
    if (state.rowCount > patternSetRowLimit) raiseFatalError(rangeCheckError);
    const auto set = static_cast<std::uint16_t>(font.patternSetTable.size());
    PatternSet& added = font.patternSetTable.emplace_back();
    added.rows.reserve(state.rowCount + 1);
    added.rows.assign(state.pendingRows + 1, state.pendingRows + 1 + state.rowCount);
    added.rows.push_back(0);
    mapCodes(state, font, set);
    if (state.rowCount > font.dotHeight) font.dotHeight = static_cast<std::uint32_t>(state.rowCount);
    state.rowCount = 0;
}

// Widens every row to dotWidth dots with background dots at its right end, once, so
// that the packer only meets rows of one width. With dotWidth 3, the one-dot row 11
// becomes 1100 (12) plain, 1011 (11) inverted.
void completeFont(CellFont& font, bool invert) {
    const std::uint64_t marker = std::uint64_t{1} << font.dotWidth;
    font.blankRow = static_cast<PatternRow>(invert ? 2 * marker - 1 : marker);
    const PatternRow background = invert ? 1 : 0;
    // A file that closes no set: set 0, which every unmapped code names, has no rows.
    if (font.patternSetTable.empty()) font.patternSetTable.push_back(PatternSet{{0}});
    for (PatternSet& set : font.patternSetTable)
        for (PatternRow& row : set.rows)
            while (row != 0 && row < marker) row = 2 * row + background;
}

// The bytes that end a run of bytes between records: those that start a record, and 26.
struct ByteSet {
    bool contains[256];
};

constexpr ByteSet recordBoundaries = [] {
    ByteSet set{};
    for (const std::uint8_t c : {commentRecord, pitchRecord, numberedGlyphRecord, literalGlyphRecord, patternRowRecord,
                                 setEndRecord, fallbackFontRecord, endMark})
        set.contains[c] = true;
    return set;
}();

// Finds the next record: its first character, consumed, in c; false at the end of the
// file. The bytes between records are skipped in bulk as long as they lie in the buffer,
// which is all one to skipping each by itself.
bool nextRecord(TextReader& reader, std::uint8_t& c) {
    for (;;) {
        const std::uint8_t* const bytes = reader.buffer.data();
        std::uint32_t at = reader.position;
        while (at < reader.fill && !recordBoundaries.contains[bytes[at]]) ++at;
        if (reader.lineEnds == LineEnds::undecided) reader.noteLineEnds(at);
        reader.position = at;
        if (at < reader.fill) {
            if (bytes[at] == endMark) return false;
            c = bytes[at];
            reader.position = at + 1;
            return true;
        }
        if (reader.atFileEnd()) return false;  // the buffer refills, unless the file is over
        checkIoResult();
    }
}

// The pattern rows that follow a row, for as long as each lies whole in the buffer in
// the form every row of a set of whole bytes has: the bytes between records, an
// apostrophe, groups of eight dots and the closing apostrophe. They are taken as
// nextRecord and readPatternRow would take them; at anything else those two go on.
void readBufferedRows(LoadState& state, CellFont& font) {
    TextReader& reader = state.reader;
    if (reader.lineEnds == LineEnds::undecided) return;
    const std::uint8_t* const bytes = reader.buffer.data();
    const std::uint32_t fill = reader.fill;
    const PatternRow flip = state.invert ? 0xFFu : 0;
    std::uint32_t at = reader.position;
    std::uint64_t rowCount = state.rowCount;
    std::uint32_t dotWidth = font.dotWidth;
    for (;;) {
        // Most often a CR LF or an LF lies between two rows.
        if (at + 1 < fill && bytes[at] == '\r' && bytes[at + 1] == '\n')
            at += 2;
        else if (at < fill && bytes[at] == '\n')
            ++at;
        while (at < fill && !recordBoundaries.contains[bytes[at]]) ++at;
        if (at >= fill || bytes[at] != patternRowRecord) break;
        std::uint32_t end = at + 1;
        PatternRow value = 1;
        std::uint32_t dots = 0;
        PatternRow eight;
        while (end + 8 < fill && bytes[end] != patternRowRecord && dots + 8 <= rowDotLimit &&
               eightDots(bytes + end, eight)) {
            value = value << 8 | (eight ^ flip);
            dots += 8;
            end += 8;
        }
        if (end >= fill || bytes[end] != patternRowRecord) break;
        at = end + 1;
        ++rowCount;
        if (rowCount <= patternSetRowLimit) state.pendingRows[rowCount] = value;
        if (dots > dotWidth) dotWidth = dots;
    }
    reader.position = at;
    state.rowCount = rowCount;
    font.dotWidth = dotWidth;
}

}  // namespace

void loadCellFont(const std::string& defFileName, bool invert, CellFont& font) {
    LoadState state;
    state.invert = invert;
    state.reader.name = defFileName;
    attachTextBuffer(state.reader, textBufferSize);
    font = CellFont{};
    // A FIFO is refused before it is opened, which would wait for a writer.
    const char* const notRegular = "is no regular file (a device, a FIFO or a pipe gives no definition file)";
    if (platform::nameKind(defFileName) == platform::NameKind::other) raiseFatalError(fileAccessDenied, notRegular);
    state.reader.open();
    checkIoResult();
    std::uint64_t size = 0;
    if (!platform::isRegularFile(state.reader.handle) || !platform::fileSize(state.reader.handle, size))
        raiseFatalError(fileAccessDenied, notRegular);
    if (size > definitionFileLimit)
        raiseFatalError(diskReadError, "is larger than 16 MB, far larger than any definition file");
    // A set takes at least a row and its end, a code point's glyph its record: room for
    // as many as a file of this size holds in the shipped files' proportion (about 340
    // bytes a set), so that the tables of a shipped file are made once.
    font.patternSetTable.reserve(std::min<std::uint64_t>(patternSetLimit, size / 256 + 16));
    font.pointGlyphs.reserve(std::min<std::uint64_t>(patternSetLimit, size / 512 + 16));

    TextReader& reader = state.reader;
    std::uint8_t c;
    while (nextRecord(reader, c)) {
        switch (c) {
        case commentRecord:
            reader.skipLine();
            checkIoResult();
            break;
        case pitchRecord: readPitch(state, font); break;
        case numberedGlyphRecord: readGlyph(state, font, false); break;
        case literalGlyphRecord: readGlyph(state, font, true); break;
        case patternRowRecord:
            readPatternRow(state, font);
            readBufferedRows(state, font);
            break;
        case setEndRecord: readSetEnd(state, font); break;
        case fallbackFontRecord: readFallbackFont(state, font); break;
        default: break;
        }
    }
    checkIoResult();
    closeAndRelease(reader);
    completeFont(font, invert);
}
