// Reading a Linux console font file: PSF version 1, plain or gzip-compressed, with
// its optional table of the Unicode characters each glyph shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UnicodeMapEntry {
    uint16_t unicode;
    uint16_t position;  // the glyph's index in the font
};

struct ConsoleFontFile {
    int glyphCount = 0;            // 256 or 512
    int height = 0;                // scan lines per glyph; the width is 8
    std::vector<uint8_t> bitmaps;  // glyphCount * height bytes, one per scan line
    std::vector<UnicodeMapEntry> unicodeMap;
};

// Parses the file's bytes (decompressing them first if they are gzip data). Returns
// an empty string on success, else what is wrong with them.
std::string parseConsoleFont(const std::vector<uint8_t>& fileBytes, ConsoleFontFile& font);
