// The PNG writer: the same picture as the PCX file, as a one-bit greyscale PNG (0 black,
// 1 white; with colours given, a palette of the two dot values' colours), not
// interlaced, written one row at a time through libpng. A row's bytes arrive from right
// to left, as the packer makes them, and fill the row buffer from its end; the finished
// row goes to libpng, whose output is collected in a block buffer and written to the
// file a block at a time. Memory stays the same whatever the picture's size: one row,
// one block, and libpng's own compressor state.
//
// The file: the 8-byte signature, IHDR (width, height, bit depth 1, colour type 0, or 3
// with colours), PLTE and tRNS (with colours; tRNS where one is "none"), pHYs (the
// resolution in dots per metre, when both are known), tEXt or iTXt (the title, when
// there is one), IDAT chunks of the
// deflated rows (each row a filter byte and (widthDots + 7) / 8 bytes, leftmost dot in
// the top bit), IEND.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "picture/image_description.h"
#include "picture/picture_file.h"

struct png_struct_def;
struct png_info_def;

// The row being made: bytes placed from the right end towards the left.
struct PngRow {
    std::uint8_t* bytes = nullptr;
    std::uint32_t writePos = 0;  // first byte placed; moves from the end towards 0

    void putByte(std::uint8_t b) { bytes[--writePos] = b; }
    // Most repeats are a cell or two of a diagram's blank or line rows: placed byte by
    // byte, which costs less than a call of memset; longer ones by memset.
    void putRepeated(std::uint8_t b, std::uint32_t count) {
        writePos -= count;
        if (count <= 8) {
            for (std::uint32_t k = 0; k < count; ++k) bytes[writePos + k] = b;
            return;
        }
        std::memset(bytes + writePos, b, count);
    }
};

// A PNG has at least one dot each way.
inline bool pngCanHold(const ImageDescription& image) { return image.widthDots > 0 && image.heightDots > 0; }

struct PngWriter {
    PictureFile file;
    png_struct_def* png = nullptr;
    png_info_def* info = nullptr;
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> block;  // libpng's output, written when full
    std::size_t blockUsed = 0;
    // What ended a libpng call: the platform's code of a failed write, 203 for memory,
    // 99 for anything else libpng refuses.
    int failure = 0;
    std::string titleText;  // the Title text as written: Latin-1 or UTF-8
    bool titleInLatin1 = true;

    PngWriter() = default;
    // libpng holds the writer's address: it is never copied or moved. libpng's records
    // still held when it goes (a run that ended by a FatalError) are given back then.
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter();

    // Creates the file and writes the signature and the header chunks, with
    // currentFileName naming the PNG file; then names the text file again. The image
    // must satisfy pngCanHold.
    void open(const std::string& pngName, const std::string& textName, const ImageDescription& image);

    // The next row, empty; the caller fills it from the right and hands it to endLine.
    PngRow beginLine() { return PngRow{row.data(), static_cast<std::uint32_t>(row.size())}; }
    // Compresses the finished row.
    void endLine(PngRow line);
    // Compresses the row ended last once more: it is still in row.
    void repeatLine() { endLine(PngRow{}); }
    // Ends the image, writes what is left and closes the file.
    void close();
};
