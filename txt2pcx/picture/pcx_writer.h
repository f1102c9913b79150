// The PCX writer: a one-bit, one-plane, version 5 run-length encoded image, written one
// encoded scanline at a time. Scanline bytes arrive from right to left and are encoded
// backwards into the line buffer, so its used tail reads left to right when a line ends.
//
// The file: a 128-byte header, then heightDots encoded scanlines, top first. Header
// words are 16 bits, low byte first; every byte not listed is 0.
//   0 manufacturer 10     1 version 5     2 encoding 1 (run-length)     3 bits per dot 1
//   8 window right widthDots - 1          10 window bottom heightDots - 1
//  12, 14 horizontal, vertical resolution in dots per inch (low 16 bits)
//  16 palette of 16 RGB entries: entry 0 black, entry 1 (bytes 19..21) white
//  65 planes 1     66 bytes per line (widthDots + 7) / 8     68 palette interpretation 1
// A scanline is items read left to right: a byte 0x00..0xBF stands for itself; a count
// byte 0xC0 + n (n = 1..63) and a data byte stand for n copies of the data byte. Decoded,
// a scanline is bytes-per-line bytes, leftmost dot in the top bit, a 1 dot white.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "picture/image_description.h"
#include "picture/picture_file.h"

constexpr std::size_t pcxHeaderSize = 128;

// The 128 header bytes for the image.
void fillPcxHeader(std::uint8_t (&header)[pcxHeaderSize], const ImageDescription& image);

// The run state of one scanline: the run-length encoder, filling the line buffer from its
// end. PcxWriter::beginLine hands it out fresh for a scanline and PcxWriter::endLine takes
// it back. The encoding loop: scripts/bench.sh measures it; benchmark any change.
struct RunEncoder {
    // 2 x bytesPerLine, no byte costing more than two, and one byte in front of them, so
    // that ending a run needs no test; the line ends at the buffer's end.
    std::uint8_t* lineBuffer = nullptr;
    std::uint32_t writePos = 0;  // first used byte; moves from the end towards the start
    std::uint8_t runByte = 0;    // already in lineBuffer at writePos
    std::uint8_t runLength = 0;  // 0..63; its count byte is not written yet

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
    // The count byte is stored whether it is needed or not, and only kept (writePos moved
    // over it) when it is. The store lands in the byte in front of the used part, which
    // a later byte overwrites or endLine leaves out.
    void endRun() {
        lineBuffer[writePos - 1] = static_cast<std::uint8_t>(0xC0 + runLength);
        writePos -= static_cast<std::uint32_t>(runLength > 1 || runByte >= 0xC0);
    }
};

struct PcxWriter {
    PictureFile file;
    std::uint32_t bytesPerLine = 0;
    std::vector<std::uint8_t> lineBuffer;

    // Creates the file and writes the header, with currentFileName naming the PCX file;
    // then names the text file again and takes the line buffer.
    void open(const std::string& pcxName, const std::string& textName, const ImageDescription& image);

    // The run state of the next scanline: no run yet, the line buffer empty. The caller
    // puts the scanline's bytes into it, the rightmost first, and hands it to endLine.
    RunEncoder beginLine() { return RunEncoder{lineBuffer.data(), 2 * bytesPerLine + 1, 0, 0}; }

    // Takes the scanline's run state back, ends its run and writes the encoded line in
    // one write.
    void endLine(RunEncoder line);
    void close();

    // The scanline ended last, written again in one write: it is still in the line
    // buffer from lastLineStart to the end.
    std::uint32_t lastLineStart = 0;
    void repeatLine() { file.write(lineBuffer.data() + lastLineStart, 2 * bytesPerLine + 1 - lastLineStart); }

    // The scanlines of a band row that nothing touched, encoded once: endKeptLine is
    // endLine that also keeps the encoded line, while the kept lines fit keptLimit
    // bytes; writeKeptLine(r) writes kept line r (from 0) again, in one write.
    static constexpr std::size_t keptLimit = 16384;
    std::vector<std::uint8_t> keptLines;
    std::vector<std::uint32_t> keptEnds;  // where each kept line ends in keptLines
    bool keptAll = true;
    void endKeptLine(RunEncoder line);
    bool keptRow() const { return keptAll; }
    void writeKeptLine(std::uint32_t r) {
        const std::uint32_t start = r == 0 ? 0 : keptEnds[r - 1];
        file.write(keptLines.data() + start, keptEnds[r] - start);
    }
};
