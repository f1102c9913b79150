// PSF version 1: a 4-byte header (magic 36 04, mode, bytes per glyph), the glyph
// bitmaps, then, if the mode says so, per glyph a list of 16-bit little-endian
// Unicode values ended by FFFF, in which FFFE starts sequences of combining
// characters that the console's map cannot hold.
#include "glyphfont/console_font_file.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <zlib.h>

namespace {

enum : std::uint8_t { mode512 = 1, modeHasTable = 2, modeSequences = 4 };

// What zlib says went wrong, or the system's reason where it was a system call. zlib
// puts the path in front ("<path>: incorrect data check"); it is taken off here.
std::string zlibProblem(gzFile file, const std::string& path) {
    int number = Z_OK;
    const std::string message = gzerror(file, &number);
    if (number == Z_ERRNO) return std::strerror(errno);
    const std::string prefix = path + ": ";
    return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
}

}  // namespace

std::string readConsoleFont(const std::string& path, ConsoleFontFile& font) {
    errno = 0;
    const gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return path + ": " + (errno != 0 ? std::strerror(errno) : "out of memory");
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    int got;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const std::string readProblem = got < 0 ? zlibProblem(file, path) : "";
    // A stream cut short is no read error to gzread; gzclose reports it.
    const int closed = gzclose_r(file);
    if (!readProblem.empty()) return path + ": " + readProblem;
    if (closed == Z_BUF_ERROR) return path + ": truncated gzip data";
    if (closed != Z_OK) return path + ": read error";
    if (std::string problem = parseConsoleFont(bytes, font); !problem.empty()) return path + ": " + problem;
    return {};
}

std::string parseConsoleFont(const std::vector<std::uint8_t>& data, ConsoleFontFile& font) {
    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) return "not a PSF version 1 font";
    const std::uint8_t mode = data[2];
    font.glyphCount = (mode & mode512) ? 512 : 256;
    font.height = data[3];
    if (font.height == 0 || font.height > 32) return "bad glyph height";
    const std::size_t bitmapBytes = static_cast<std::size_t>(font.glyphCount) * static_cast<std::size_t>(font.height);
    if (data.size() < 4 + bitmapBytes) return "truncated font";
    font.bitmaps.assign(data.begin() + 4, data.begin() + 4 + static_cast<std::ptrdiff_t>(bitmapBytes));
    font.unicodeMap.clear();
    if (!(mode & (modeHasTable | modeSequences))) return {};

    std::size_t at = 4 + bitmapBytes;
    for (int position = 0; position < font.glyphCount; ++position) {
        bool inSequence = false;
        for (;;) {
            if (at + 2 > data.size()) return "truncated Unicode table";
            const std::uint16_t value = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
            at += 2;
            if (value == 0xFFFF) break;
            if (value == 0xFFFE)
                inSequence = true;
            else if (!inSequence)
                font.unicodeMap.push_back({value, static_cast<std::uint16_t>(position)});
        }
    }
    return {};
}
