// PSF version 1: a 4-byte header (magic 36 04, mode, bytes per glyph), the glyph
// bitmaps, then, if the mode says so, per glyph a list of 16-bit little-endian
// Unicode values ended by FFFF, in which FFFE starts sequences of combining
// characters that the console's map cannot hold.
#include "console_font_file.h"

#include "gzip_file.h"

#include <cstddef>

namespace {

enum : uint8_t { mode512 = 1, modeHasTable = 2, modeSequences = 4 };

}  // namespace

std::string parseConsoleFont(const std::vector<uint8_t>& fileBytes, ConsoleFontFile& font) {
    std::vector<uint8_t> plain;
    const std::vector<uint8_t>* bytes = &fileBytes;
    if (fileBytes.size() >= 2 && fileBytes[0] == 0x1F && fileBytes[1] == 0x8B) {
        if (std::string problem = gunzip(fileBytes, plain); !problem.empty()) return problem;
        bytes = &plain;
    }
    const std::vector<uint8_t>& data = *bytes;
    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) return "not a PSF version 1 font";
    const uint8_t mode = data[2];
    font.glyphCount = (mode & mode512) ? 512 : 256;
    font.height = data[3];
    if (font.height == 0 || font.height > 32) return "bad glyph height";
    const size_t bitmapBytes = static_cast<size_t>(font.glyphCount) * static_cast<size_t>(font.height);
    if (data.size() < 4 + bitmapBytes) return "truncated font";
    font.bitmaps.assign(data.begin() + 4, data.begin() + 4 + static_cast<ptrdiff_t>(bitmapBytes));
    font.unicodeMap.clear();
    if (!(mode & (modeHasTable | modeSequences))) return {};

    size_t at = 4 + bitmapBytes;
    for (int position = 0; position < font.glyphCount; ++position) {
        bool inSequence = false;
        for (;;) {
            if (at + 2 > data.size()) return "truncated Unicode table";
            const uint16_t value = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
            at += 2;
            if (value == 0xFFFF) break;
            if (value == 0xFFFE)
                inSequence = true;
            else if (!inSequence)
                font.unicodeMap.push_back({value, static_cast<uint16_t>(position)});
        }
    }
    return {};
}
