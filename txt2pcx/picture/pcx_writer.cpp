// The PCX writer: header, scanline writes, close.
#include "picture/pcx_writer.h"

#include <cstring>

namespace {

void putWord(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

void fillPcxHeader(std::uint8_t (&header)[pcxHeaderSize], const ImageDescription& image) {
    std::memset(header, 0, pcxHeaderSize);
    header[0] = 10;  // manufacturer
    header[1] = 5;   // version
    header[2] = 1;   // run-length encoding
    header[3] = 1;   // bits per dot and plane
    // Window left and top stay 0. Right and bottom keep their low 16 bits, so a
    // zero-width image has window right 0xFFFF.
    putWord(header + 8, image.widthDots - 1);
    putWord(header + 10, image.heightDots - 1);
    // Only the low 16 bits of the resolution are kept: 76,500 is stored as 10,964.
    putWord(header + 12, image.hDotsPerInch);
    putWord(header + 14, image.vDotsPerInch);
    // Palette entry 0 black, entry 1 white; a dot of value 1 is white.
    header[19] = header[20] = header[21] = 255;
    header[65] = 1;                                   // planes
    putWord(header + 66, (image.widthDots + 7) / 8);  // bytes per line: an odd count stays odd
    putWord(header + 68, 1);                          // palette interpretation
}

void PcxWriter::open(const std::string& pcxName, const std::string& textName, const ImageDescription& image) {
    file.create(pcxName, textName);
    std::uint8_t header[pcxHeaderSize];
    fillPcxHeader(header, image);
    file.write(header, sizeof header);

    bytesPerLine = (image.widthDots + 7) / 8;
    lineBuffer.assign(2 * std::size_t{bytesPerLine} + 1, 0);
}

void PcxWriter::endLine(RunEncoder line) {
    line.endRun();
    lastLineStart = line.writePos;
    file.write(lineBuffer.data() + line.writePos, 2 * bytesPerLine + 1 - line.writePos);
}

void PcxWriter::endKeptLine(RunEncoder line) {
    line.endRun();
    lastLineStart = line.writePos;
    const std::uint32_t length = 2 * bytesPerLine + 1 - line.writePos;
    file.write(lineBuffer.data() + line.writePos, length);
    if (!keptAll || keptLines.size() + length > keptLimit) {
        keptAll = false;
        return;
    }
    keptLines.insert(keptLines.end(), lineBuffer.begin() + line.writePos, lineBuffer.end());
    keptEnds.push_back(static_cast<std::uint32_t>(keptLines.size()));
}

void PcxWriter::close() { file.close(); }
