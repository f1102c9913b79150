// The PCX writer: a one-bit, one-plane, version 5 run-length encoded image, written one
// encoded scanline at a time. Scanline bytes arrive from right to left and are encoded
// backwards into the line buffer, so its used tail reads left to right when a line ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "canvas_geometry.h"
#include "cell_font.h"
#include "file.h"

constexpr std::size_t pcxHeaderSize = 128;

// The 128 header bytes for an image of widthDots by heightDots dots drawn with font.
void fillPcxHeader(std::uint8_t (&header)[pcxHeaderSize], std::uint32_t widthDots, std::uint32_t heightDots,
                   const CellFont& font);

// The run-length encoder of one scanline, filling the line buffer from its end.
struct RunEncoder {
    std::uint8_t* lineBuffer = nullptr;  // 2 x bytesPerLine: no byte costs more than two
    std::uint32_t writePos = 0;          // first used byte; moves from the end towards 0
    std::uint8_t runByte = 0;            // already in lineBuffer at writePos
    std::uint8_t runLength = 0;          // 0..63; its count byte is not written yet

    // The next byte of the scanline, the rightmost first. Seventy equal bytes 0x55 come
    // out as 0xC7 0x55 0xFF 0x55: the run is cut into 63s from its right end.
    void putByte(std::uint8_t b) {
        if (b == runByte && runLength > 0 && runLength < 63) {
            ++runLength;
            return;
        }
        endRun();
        runByte = b;
        lineBuffer[--writePos] = b;
        runLength = 1;
    }

    // The same as count calls of putByte(b).
    void putRepeated(std::uint8_t b, std::uint32_t count) {
        if (b == runByte && runLength > 0) {
            const std::uint32_t room = 63u - runLength;
            const std::uint32_t take = count < room ? count : room;
            runLength = static_cast<std::uint8_t>(runLength + take);
            count -= take;
        }
        while (count > 0) {
            endRun();
            runByte = b;
            lineBuffer[--writePos] = b;
            runLength = static_cast<std::uint8_t>(count < 63 ? count : 63);
            count -= runLength;
        }
    }

    // The count byte lands in front of the run's data byte, written when the run began.
    // An empty run (runLength 0, runByte 0) writes nothing.
    void endRun() {
        if (runLength > 1 || runByte >= 0xC0) lineBuffer[--writePos] = static_cast<std::uint8_t>(0xC0 + runLength);
    }
};

struct PcxWriter {
    // The driver owns the names; the writer switches currentFileName between them.
    const std::string* pcxFileName = nullptr;
    const std::string* textFileName = nullptr;
    platform::FileHandle file = platform::noFile;
    std::uint32_t bytesPerLine = 0;
    std::vector<std::uint8_t> lineBuffer;
    RunEncoder encoder;

    // Creates the file and writes the header, with currentFileName naming the PCX file;
    // then names the text file again and takes the line buffer.
    void open(const std::string& pcxName, const std::string& textName, const CanvasGeometry& geometry,
              const CellFont& font);

    void beginLine() {
        encoder.runLength = 0;
        encoder.runByte = 0;
        encoder.writePos = 2 * bytesPerLine;
    }
    void putByte(std::uint8_t b) { encoder.putByte(b); }

    // Ends the run and writes the encoded line in one write.
    void endLine();
    void close();
};
