// The PCX writer: header, scanline writes, close.
#include "pcx_writer.h"

#include <cstring>

#include "fatal_error.h"
#include "text_reader.h"

namespace {

void putWord(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// A platform result goes through ioResult like every other file operation.
void checkFileResult(int code) {
    if (code == 0) return;
    ioResult = static_cast<std::uint16_t>(code);
    checkIoResult();
}

}  // namespace

void fillPcxHeader(std::uint8_t (&header)[pcxHeaderSize], std::uint32_t widthDots, std::uint32_t heightDots,
                   const CellFont& font) {
    std::memset(header, 0, pcxHeaderSize);
    header[0] = 10;  // manufacturer
    header[1] = 5;   // version
    header[2] = 1;   // run-length encoding
    header[3] = 1;   // bits per dot and plane
    // Window left and top stay 0. Right and bottom keep their low 16 bits, so a
    // zero-width image has window right 0xFFFF.
    putWord(header + 8, widthDots - 1);
    putWord(header + 10, heightDots - 1);
    // One character advance and one line advance each measure 1/20 inch; only the low
    // 16 bits are kept: hPitch 255 and dotWidth 15 give 76,500, stored as 10,964.
    putWord(header + 12, font.pitch.hPitch * font.dotWidth * 20);
    putWord(header + 14, font.pitch.vPitch * font.dotHeight * 20);
    // Palette entry 0 black, entry 1 white; a dot of value 1 is white.
    header[19] = header[20] = header[21] = 255;
    header[65] = 1;                             // planes
    putWord(header + 66, (widthDots + 7) / 8);  // bytes per line: an odd count stays odd
    putWord(header + 68, 1);                    // palette interpretation
}

void PcxWriter::open(const std::string& pcxName, const std::string& textName, const CanvasGeometry& geometry,
                     const CellFont& font) {
    pcxFileName = &pcxName;
    textFileName = &textName;
    currentFileName = pcxFileName;
    checkFileResult(platform::createFile(pcxName, file));

    std::uint8_t header[pcxHeaderSize];
    fillPcxHeader(header, geometry.widthDots, geometry.heightDots, font);
    checkFileResult(platform::writeFile(file, header, sizeof header));
    currentFileName = textFileName;

    bytesPerLine = (geometry.widthDots + 7) / 8;
    lineBuffer.assign(2 * std::size_t{bytesPerLine}, 0);
    encoder.lineBuffer = lineBuffer.data();
    beginLine();
}

void PcxWriter::endLine() {
    encoder.endRun();
    currentFileName = pcxFileName;
    checkFileResult(
        platform::writeFile(file, lineBuffer.data() + encoder.writePos, 2 * bytesPerLine - encoder.writePos));
    currentFileName = textFileName;
}

void PcxWriter::close() {
    currentFileName = pcxFileName;
    const platform::FileHandle closing = file;
    file = platform::noFile;
    checkFileResult(platform::closeFile(closing));
}
