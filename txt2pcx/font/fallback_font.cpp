// The fallback font: the noted characters' glyphs, searched for in a .hex file or
// looked up in a PSF2 font's Unicode table, and fitted to the definition file's cells.
#include "font/fallback_font.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fatal_error.h"
#include "io/digits.h"
#include "platform/error_codes.h"
#include "platform/file.h"

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
const char* const defaultFallbackFont = "";
#else
const char* const defaultFallbackFont = "/usr/share/unifont/unifont.hex";
#endif

namespace {

constexpr std::uint32_t glyphSizeLimit = 32;  // dots either way

// One glyph: row y's dot x is bit (width - 1 - x) of rows[y].
struct Bitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::array<std::uint32_t, glyphSizeLimit> rows{};
};

// A file opened for reading, closed when it goes (a run that ended by a FatalError).
struct FontFile {
    platform::FileHandle handle = platform::noFile;
    std::uint64_t size = 0;
    ~FontFile() {
        if (handle != platform::noFile) platform::closeFile(handle);
    }
    // Up to count bytes from offset into buffer; how many there were.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const {
        if (const int code = platform::seekFile(handle, offset); code != 0) raiseFatalError(code);
        std::size_t total = 0;
        while (total < count) {
            std::size_t got = 0;
            if (const int code = platform::readFile(handle, buffer + total, count - total, got); code != 0)
                raiseFatalError(code);
            if (got == 0) break;
            total += got;
        }
        return total;
    }
};

[[noreturn]] void damaged(int code, std::uint64_t offset, const char* what) {
    raiseFatalError(code, "is a damaged font: " + std::string(what) + " at byte " + std::to_string(offset));
}

// ---- .hex ------------------------------------------------------------------------------

constexpr std::size_t hexBlockSize = 4096;
constexpr std::size_t hexLineLimit = 6 + 1 + 128 + 2;  // code point, ':', 32 x 16 dots, CR LF
constexpr std::size_t probeSize = 2 * hexLineLimit;

// A line of a .hex file: "XXXX:" and 32, 64, 96 or 128 digits, 16 rows of 8 to 32 dots.
struct HexLine {
    char32_t codePoint = 0;
    const std::uint8_t* digits = nullptr;
    std::size_t digitCount = 0;
    std::size_t length = 0;  // with its line end
};

// The line at bytes[0..available); false when it does not end there (and more of the
// file follows: atFileEnd false). offset names the line in messages.
bool parseHexLine(const std::uint8_t* bytes, std::size_t available, bool atFileEnd, std::uint64_t offset,
                  HexLine& line) {
    std::size_t i = 0;
    std::uint32_t value = 0;
    for (; i < available && bytes[i] != ':'; ++i) {
        const int digit = digitValue(bytes[i], true);
        if (digit < 0 || i == 6) damaged(invalidNumericFormat, offset + i, "no code point");
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (i == available) {
        if (atFileEnd || available >= hexLineLimit) damaged(invalidNumericFormat, offset + i, "a line without ':'");
        return false;
    }
    if (i == 0) damaged(invalidNumericFormat, offset, "no code point");
    if (value > lastCodePoint) damaged(rangeCheckError, offset, "a code point above U+10FFFF");
    const std::size_t first = ++i;
    while (i < available && digitValue(bytes[i], true) >= 0) ++i;
    if (i == available && !atFileEnd) {
        if (available >= hexLineLimit) damaged(invalidNumericFormat, offset, "a line too long for a glyph");
        return false;
    }
    line.codePoint = value;
    line.digits = bytes + first;
    line.digitCount = i - first;
    if (i < available && bytes[i] == '\r') ++i;
    if (i < available && bytes[i] == '\n') {
        ++i;
    } else if (i < available || !atFileEnd) {
        if (i == available) return false;
        damaged(invalidNumericFormat, offset + i, "a glyph's dots that are not hexadecimal digits");
    }
    const std::size_t n = line.digitCount;
    if (n != 32 && n != 64 && n != 96 && n != 128)
        damaged(invalidNumericFormat, offset, "a glyph of neither 8, 16, 24 nor 32 by 16 dots");
    line.length = i;
    return true;
}

Bitmap decodeHexGlyph(const HexLine& line) {
    Bitmap glyph;
    glyph.height = 16;
    glyph.width = static_cast<std::uint32_t>(line.digitCount / 4);
    const std::size_t perRow = line.digitCount / 16;
    for (std::size_t y = 0; y < 16; ++y) {
        std::uint32_t row = 0;
        for (std::size_t k = 0; k < perRow; ++k)
            row = row << 4 | static_cast<std::uint32_t>(digitValue(line.digits[y * perRow + k], true));
        glyph.rows[y] = row;
    }
    return glyph;
}

struct HexSearch {
    const FontFile& file;
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(hexBlockSize);
    std::uint8_t probe[probeSize] = {};
    std::uint64_t low = 0;  // a line start; every line before it is below the character looked for

    enum class Scan : std::uint8_t { found, absent, beyond };

    // The block holds the bytes from blockStart on; a next character close to the last
    // one is found in it without a read.
    std::uint64_t blockStart = 0;
    std::size_t blockFill = 0;
    bool blockRead = false;

    // The block from low, read unless the one in hand holds a whole line from there.
    std::size_t blockAt(std::uint64_t offset) {
        const bool inHand = blockRead && offset >= blockStart && offset <= blockStart + blockFill &&
                            (offset + hexLineLimit <= blockStart + blockFill || blockStart + blockFill >= file.size);
        if (!inHand) {
            blockFill = file.readAt(offset, block.data(), block.size());
            blockStart = offset;
            blockRead = true;
        }
        return static_cast<std::size_t>(offset - blockStart);
    }

    // The lines of the block from low: found (glyph), absent (a line above target is
    // there, or the file ends), or beyond (every whole line is below target; low has
    // moved past them). A line below target is only looked at for its code point and
    // its end; the line that decides is read whole.
    Scan scanBlock(char32_t target, Bitmap& glyph) {
        std::size_t i = blockAt(low);
        const std::uint8_t* const bytes = block.data();
        const bool wholeRest = blockStart + blockFill >= file.size;
        while (i < blockFill) {
            std::uint32_t value = 0;
            std::size_t k = i;
            for (; k < blockFill && k - i <= 6; ++k) {
                const int digit = digitValue(bytes[k], true);
                if (digit < 0) break;
                value = value << 4 | static_cast<std::uint32_t>(digit);
            }
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(bytes + k, '\n', blockFill - k));
            if (value >= target || k == blockFill || bytes[k] != ':' || k == i || end == nullptr ||
                end - (bytes + i) >= static_cast<std::ptrdiff_t>(hexLineLimit)) {
                HexLine line;
                if (!parseHexLine(bytes + i, blockFill - i, wholeRest, blockStart + i, line)) break;
                if (line.codePoint >= target) {
                    low = blockStart + i;
                    if (line.codePoint != target) return Scan::absent;
                    glyph = decodeHexGlyph(line);
                    return Scan::found;
                }
                i += line.length;
                continue;
            }
            i = static_cast<std::size_t>(end - bytes) + 1;
        }
        low = blockStart + i;
        return wholeRest && i == blockFill ? Scan::absent : Scan::beyond;
    }

    // The first line that starts after offset (which lies inside a line), and its code
    // point; false when the file ends first.
    bool lineAfter(std::uint64_t offset, std::uint64_t& start, char32_t& codePoint) {
        const std::size_t got = file.readAt(offset, probe, sizeof probe);
        const std::uint8_t* end = static_cast<const std::uint8_t*>(std::memchr(probe, '\n', got));
        if (end == nullptr) {
            if (offset + got >= file.size) return false;
            damaged(invalidNumericFormat, offset, "a line too long for a glyph");
        }
        const std::size_t at = static_cast<std::size_t>(end - probe) + 1;
        start = offset + at;
        if (start >= file.size) return false;
        HexLine line;
        if (!parseHexLine(probe + at, got - at, offset + got >= file.size, start, line))
            damaged(invalidNumericFormat, start, "a line too long for a glyph");
        codePoint = line.codePoint;
        return true;
    }

    bool find(char32_t target, Bitmap& glyph) {
        Scan scan = scanBlock(target, glyph);
        if (scan != Scan::beyond) return scan == Scan::found;
        // Galloping: steps of 4 KB, 8 KB, 16 KB, ... from low until a line at or above
        // target, so that a character a few blocks on costs a few reads; then binary
        // search for the last line start below target, down to half a block, which the
        // block from there covers.
        std::uint64_t high = file.size;
        for (std::uint64_t step = hexBlockSize; low + step < file.size; step *= 2) {
            std::uint64_t start;
            char32_t codePoint;
            if (!lineAfter(low + step - 1, start, codePoint)) break;
            if (codePoint >= target) {
                high = start;
                break;
            }
            low = start;
        }
        while (high - low > hexBlockSize / 2) {
            const std::uint64_t middle = low + (high - low) / 2;
            std::uint64_t start;
            char32_t codePoint;
            if (!lineAfter(middle - 1, start, codePoint) || start >= high) {
                high = middle;
                continue;
            }
            if (codePoint < target)
                low = start;
            else
                high = start;
        }
        scan = scanBlock(target, glyph);
        if (scan == Scan::beyond) damaged(invalidNumericFormat, low, "lines out of order");
        return scan == Scan::found;
    }
};

// ---- PSF2 ------------------------------------------------------------------------------

constexpr std::uint8_t psf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};

std::uint32_t littleEndian(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// The glyph index of every noted character the Unicode table names (the first glyph
// that names it), then those glyphs.
void readPsf2(const FontFile& file, const std::uint8_t* header, FallbackCharacters& wanted, std::vector<Bitmap>& glyphs,
              std::vector<bool>& has) {
    const std::uint32_t headerSize = littleEndian(header + 8);
    const std::uint32_t flags = littleEndian(header + 12);
    const std::uint32_t length = littleEndian(header + 16);
    const std::uint32_t charSize = littleEndian(header + 20);
    const std::uint32_t height = littleEndian(header + 24);
    const std::uint32_t width = littleEndian(header + 28);
    if (width == 0 || width > glyphSizeLimit || height == 0 || height > glyphSizeLimit)
        raiseFatalError(rangeCheckError, "is a PSF2 font of glyphs larger than 32 by 32 dots");
    const std::uint32_t rowBytes = (width + 7) / 8;
    if (charSize != rowBytes * height || headerSize < 32)
        raiseFatalError(rangeCheckError, "is a damaged font: its PSF2 header does not fit its glyphs");
    if ((flags & 1u) == 0) raiseFatalError(rangeCheckError, "is a PSF2 font without a Unicode table");
    const std::uint64_t tableStart = std::uint64_t{headerSize} + std::uint64_t{length} * charSize;
    if (tableStart > file.size) raiseFatalError(rangeCheckError, "is a damaged font: its glyphs end early");

    std::vector<std::int64_t> glyphOf(wanted.characters.size(), -1);
    std::vector<std::uint8_t> block(16384);
    std::uint64_t offset = tableStart;
    std::size_t fill = 0, at = 0;
    std::uint32_t glyph = 0;
    bool inSequence = false;
    auto next = [&]() -> int {
        if (at == fill) {
            offset += fill;
            fill = file.readAt(offset, block.data(), block.size());
            at = 0;
            if (fill == 0) return -1;
        }
        return block[at++];
    };
    while (glyph < length) {
        const int lead = next();
        if (lead < 0) raiseFatalError(rangeCheckError, "is a damaged font: its Unicode table ends early");
        if (lead == 0xFF) {
            ++glyph;
            inSequence = false;
            continue;
        }
        if (lead == 0xFE) {
            inSequence = true;  // sequences of characters: not drawn alone
            continue;
        }
        // One UTF-8 character.
        char32_t codePoint;
        int more;
        if (lead < 0x80) {
            codePoint = static_cast<char32_t>(lead);
            more = 0;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            codePoint = static_cast<char32_t>(lead & 0x1F);
            more = 1;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            codePoint = static_cast<char32_t>(lead & 0x0F);
            more = 2;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            codePoint = static_cast<char32_t>(lead & 0x07);
            more = 3;
        } else {
            raiseFatalError(rangeCheckError, "is a damaged font: its Unicode table is not UTF-8");
        }
        for (; more > 0; --more) {
            const int c = next();
            if (c < 0x80 || c > 0xBF)
                raiseFatalError(rangeCheckError, "is a damaged font: its Unicode table is not UTF-8");
            codePoint = codePoint << 6 | static_cast<char32_t>(c & 0x3F);
        }
        if (inSequence || codePoint > lastCodePoint) continue;
        const std::int32_t index = wanted.indexOf(codePoint);
        if (index >= 0 && glyphOf[static_cast<std::size_t>(index)] < 0)
            glyphOf[static_cast<std::size_t>(index)] = glyph;
    }

    std::vector<std::uint8_t> bytes(charSize);
    for (std::size_t k = 0; k < glyphOf.size(); ++k) {
        if (glyphOf[k] < 0) continue;
        const std::uint64_t at = std::uint64_t{headerSize} + static_cast<std::uint64_t>(glyphOf[k]) * charSize;
        if (file.readAt(at, bytes.data(), charSize) != charSize)
            raiseFatalError(rangeCheckError, "is a damaged font: its glyphs end early");
        Bitmap& bitmap = glyphs[k];
        bitmap.width = width;
        bitmap.height = height;
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint32_t row = 0;
            for (std::uint32_t b = 0; b < rowBytes; ++b) row = row << 8 | bytes[y * rowBytes + b];
            bitmap.rows[y] = row >> (rowBytes * 8 - width);
        }
        has[k] = true;
    }
}

// ---- Fitting a glyph to its cells ------------------------------------------------------------

// The dot value of the paper: the leftmost dot of the first row of the set a cell sum
// of 0 draws, or of blankRow.
std::uint32_t paperDot(const CellFont& font) {
    if (font.dotWidth == 0) return 1;
    const std::uint16_t set = font.codeMap[0];
    const PatternRow first = set < font.patternSetTable.size() && !font.patternSetTable[set].rows.empty()
                                 ? font.patternSetTable[set].rows[0]
                                 : 0;
    const PatternRow row = first != 0 ? first : font.blankRow;
    return (row >> (font.dotWidth - 1)) & 1u;
}

// Whole factors and centring, each way: the factor is the largest that fits (at least
// 1); the offset where the glyph's first dot lands, negative where the glyph is larger.
struct Fit {
    std::uint32_t factor;
    std::int64_t offset;
};

Fit fitTo(std::uint32_t area, std::uint32_t size) {
    const std::uint32_t factor = std::max<std::uint32_t>(1, area / size);
    return Fit{factor, (static_cast<std::int64_t>(area) - static_cast<std::int64_t>(factor * size)) / 2};
}

void addCells(const CellFont& font, const Bitmap& glyph, bool wide, std::uint32_t ink, FallbackLetters& letters) {
    const std::uint32_t cells = wide ? 2 : 1;
    const Fit across = fitTo(cells * font.dotWidth, glyph.width);
    const Fit down = fitTo(font.dotHeight, glyph.height);
    // Which glyph row each dot row shows, and which glyph dot each dot of the cells
    // (as a bit of the glyph's row; 0 for none), found once for the glyph.
    std::int32_t sourceRow[patternSetRowLimit + 1];
    for (std::uint32_t r = 0; r < font.dotHeight; ++r) {
        const std::int64_t gy = static_cast<std::int64_t>(r) - down.offset;
        sourceRow[r] = gy >= 0 && gy < static_cast<std::int64_t>(glyph.height * down.factor)
                           ? static_cast<std::int32_t>(gy / down.factor)
                           : -1;
    }
    std::uint32_t sourceBit[2 * patternSetRowLimit + 2];
    for (std::uint32_t x = 0; x < cells * font.dotWidth; ++x) {
        const std::int64_t gx = static_cast<std::int64_t>(x) - across.offset;
        sourceBit[x] = gx >= 0 && gx < static_cast<std::int64_t>(glyph.width * across.factor)
                           ? 1u << (glyph.width - 1 - static_cast<std::uint32_t>(gx / across.factor))
                           : 0;
    }
    const std::uint32_t paper = 1 - ink;
    const PatternRow marker = PatternRow{1} << font.dotWidth;
    if (across.factor == 1) {
        // The glyph's dots as they stand: a row of the cells is the glyph's row shifted
        // to its place (cut where the cells are narrower), each cell its share of it.
        const std::uint32_t areaWidth = cells * font.dotWidth;
        const std::int64_t shift = static_cast<std::int64_t>(areaWidth) - glyph.width - across.offset;
        const std::uint64_t cellMask = marker - 1;
        for (std::uint32_t cell = 0; cell < cells; ++cell) {
            const std::uint32_t right = (cells - 1 - cell) * font.dotWidth;
            for (std::uint32_t r = 0; r < font.dotHeight; ++r) {
                const std::uint64_t row = sourceRow[r] >= 0 ? glyph.rows[static_cast<std::size_t>(sourceRow[r])] : 0;
                const std::uint64_t placed = shift >= 0 ? row << shift : row >> -shift;
                std::uint64_t dots = placed >> right & cellMask;
                if (ink == 0) dots = ~dots & cellMask;
                letters.rows.push_back(static_cast<PatternRow>(marker | dots));
            }
            letters.rows.push_back(0);
            ++letters.cells;
        }
        return;
    }
    for (std::uint32_t cell = 0; cell < cells; ++cell) {
        const std::uint32_t* const bits = sourceBit + cell * font.dotWidth;
        for (std::uint32_t r = 0; r < font.dotHeight; ++r) {
            const std::uint32_t row = sourceRow[r] >= 0 ? glyph.rows[static_cast<std::size_t>(sourceRow[r])] : 0;
            PatternRow value = marker;
            for (std::uint32_t x = 0; x < font.dotWidth; ++x) {
                const std::uint32_t dot = (row & bits[x]) != 0 ? ink : paper;
                value |= PatternRow{dot} << (font.dotWidth - 1 - x);
            }
            letters.rows.push_back(value);
        }
        letters.rows.push_back(0);
        ++letters.cells;
    }
}

}  // namespace

bool readFallbackLetters(const std::string& fontFile, const CellFont& font, DrawnCode firstCode,
                         FallbackCharacters& wanted, FallbackLetters& letters) {
    letters = FallbackLetters{};
    letters.firstCode = firstCode;
    letters.rowsPerSet = font.dotHeight + 1;
    FontFile file;
    if (const int code = platform::openForReading(fontFile, file.handle); code != 0) {
        file.handle = platform::noFile;
        if (code == fileNotFound || code == pathNotFound) return false;
        raiseFatalError(code);
    }
    if (!platform::fileSize(file.handle, file.size)) raiseFatalError(fileAccessDenied, "is not a font file");

    const std::size_t count = wanted.characters.size();
    std::vector<Bitmap> glyphs(count);
    std::vector<bool> has(count, false);
    std::uint8_t header[32] = {};
    const std::size_t got = file.readAt(0, header, sizeof header);
    if (got == sizeof header && std::memcmp(header, psf2Magic, 4) == 0) {
        readPsf2(file, header, wanted, glyphs, has);
    } else if (got >= 2 && header[0] == 0x1F && header[1] == 0x8B) {
        raiseFatalError(invalidNumericFormat, "is compressed (gzip): give the unpacked font");
    } else {
        // The .hex file, in the order of the code points.
        std::vector<std::uint32_t> order(count);
        for (std::uint32_t k = 0; k < count; ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return wanted.characters[a].codePoint < wanted.characters[b].codePoint;
        });
        HexSearch search{file};
        for (const std::uint32_t k : order) has[k] = search.find(wanted.characters[k].codePoint, glyphs[k]);
    }

    const std::uint32_t ink = 1 - paperDot(font);
    for (std::size_t k = 0; k < count; ++k) {
        FallbackCharacter& character = wanted.characters[k];
        if (!has[k]) {
            character.code = 0;
            letters.undrawn += character.count;
            continue;
        }
        character.code = letters.firstCode + letters.cells;
        addCells(font, glyphs[k], character.wide, ink, letters);
    }
    return true;
}
