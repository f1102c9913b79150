// Reading a Linux console font file: PSF version 1, gzip-compressed or plain, with its
// optional table of the Unicode characters each glyph shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UnicodeMapEntry {
    std::uint16_t unicode;
    std::uint16_t position;  // the glyph's index in the font
};

struct ConsoleFontFile {
    int glyphCount = 0;                 // 256 or 512
    int height = 0;                     // scan lines per glyph; the width is 8
    std::vector<std::uint8_t> bitmaps;  // glyphCount * height bytes, one per scan line
    std::vector<UnicodeMapEntry> unicodeMap;
};

// Reads the file through zlib, which passes a file that is not gzip data through as it
// stands, and parses it. Returns an empty string on success, else "<path>: <what is
// wrong>".
std::string readConsoleFont(const std::string& path, ConsoleFontFile& font);

// Parses the bytes of a PSF 1 file. Returns an empty string on success, else what is
// wrong with them.
std::string parseConsoleFont(const std::vector<std::uint8_t>& bytes, ConsoleFontFile& font);
