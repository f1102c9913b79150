// The SVG writer: the document around the path, the matching of each scanline's runs
// with the open ones, and the text of a rectangle.
#include "picture/svg_writer.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The document goes to the file in blocks of this size.
constexpr std::size_t blockSize = 65536;
// The longest rectangle, "m-65535 -65535h65535v65535h-65535", is 34 characters.
constexpr std::size_t rectangleRoom = 40;
// A path ends once its data reach this length; libxml2, for one, refuses attribute
// values over 10 MB unless told otherwise.
constexpr std::size_t pathLimit = std::size_t{1} << 20;

// A dot of value 1 is white, as in the PCX file's palette.
const char* colourOf(std::uint32_t dot) { return dot != 0 ? "#fff" : "#000"; }

char* putNumber(char* at, std::int64_t value) { return std::to_chars(at, at + 24, value).ptr; }

}  // namespace

void SvgWriter::open(const std::string& svgName, const std::string& textName, const ImageDescription& image) {
    file.create(svgName, textName);
    widthDots = image.widthDots;
    heightDots = image.heightDots;
    flip = image.inkDot != 0 ? 0 : 0xFFu;
    startInRun = flip != 0 && widthDots % 8 != 0 ? 1 : 0;
    inkColour = colourOf(image.inkDot);
    scanline = 0;
    // Runs are at least one ink dot apart; under flip the first may be an empty one
    // in the fill, which endLine drops.
    const std::size_t runLimit = (std::size_t{widthDots} + 1) / 2 + 1;
    openRuns.assign(runLimit, InkRun{});
    lineRuns.assign(runLimit, InkRun{});
    openFirst = 0;
    openCount = 0;
    block.assign(blockSize, 0);
    blockUsed = 0;
    inPath = false;

    char header[320];
    const int length =
        std::snprintf(header, sizeof header,
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%upx\" "
                      "height=\"%upx\" viewBox=\"0 0 %u %u\" shape-rendering=\"crispEdges\">\n"
                      "<rect width=\"%u\" height=\"%u\" fill=\"%s\"/>\n",
                      widthDots, heightDots, widthDots, heightDots, widthDots, heightDots, colourOf(1 - image.inkDot));
    // The document's start in one write, as the PCX header.
    putText(header, static_cast<std::size_t>(length));
    flushBlock();
}

// Both lists run from right to left, so one walk matches them: of two runs that differ,
// the one whose right edge lies further right can match nothing later in the other list.
// The run matching nothing above begins a rectangle (its top, this scanline, is set
// already); the open run matching nothing below ends its rectangle here.
void SvgWriter::endLine(SvgLine line) {
    if (line.inRun != 0) line.turnAt(0);  // a run that reaches the first dot
    std::uint32_t first = 0;
    if (line.count > 0 && line.runs[0].left == line.runs[0].right) first = 1;
    InkRun* const below = line.runs;
    const InkRun* const above = openRuns.data();
    std::uint32_t i = openFirst;
    const std::uint32_t aboveEnd = openFirst + openCount;
    std::uint32_t j = first;
    while (i < aboveEnd && j < line.count) {
        if (above[i].right == below[j].right && above[i].left == below[j].left) {
            below[j].top = above[i].top;
            ++i;
            ++j;
        } else if (above[i].right > below[j].right) {
            writeRectangle(above[i++], scanline);
        } else if (above[i].right < below[j].right) {
            ++j;
        } else {
            writeRectangle(above[i++], scanline);
            ++j;
        }
    }
    while (i < aboveEnd) writeRectangle(above[i++], scanline);
    std::swap(openRuns, lineRuns);
    openFirst = first;
    openCount = line.count - first;
    ++scanline;
}

void SvgWriter::close() {
    const InkRun* const runs = openRuns.data();
    for (std::uint32_t i = openFirst; i < openFirst + openCount; ++i) writeRectangle(runs[i], scanline);
    openCount = 0;
    if (inPath) putText("\"/>\n", 4);
    inPath = false;
    putText("</svg>\n", 7);
    flushBlock();
    file.close();
}

// The rectangle from its top left corner, "m dx dy h w v h h -w", the move relative to
// where the last one ended. A rectangle of 3 x 2 dots at 5, 4 after one that ended at
// 9, 4 is "m-4 0h3v2h-3", and leaves the pen at 5, 6.
void SvgWriter::writeRectangle(const InkRun& run, std::uint32_t bottom) {
    if (!inPath) {
        static const char start[] = "<path fill=\"";
        static const char data[] = "\" d=\"";
        putText(start, sizeof start - 1);
        putText(inkColour, std::strlen(inkColour));
        putText(data, sizeof data - 1);
        inPath = true;
        pathLength = 0;
        penX = 0;
        penY = 0;
    }
    if (block.size() - blockUsed < rectangleRoom) flushBlock();
    char* const begin = block.data() + blockUsed;
    char* at = begin;
    const std::int64_t width = run.right - run.left;
    const std::int64_t dy = std::int64_t{run.top} - penY;
    *at++ = 'm';
    at = putNumber(at, std::int64_t{run.left} - penX);
    if (dy >= 0) *at++ = ' ';
    at = putNumber(at, dy);
    *at++ = 'h';
    at = putNumber(at, width);
    *at++ = 'v';
    at = putNumber(at, bottom - run.top);
    *at++ = 'h';
    *at++ = '-';
    at = putNumber(at, width);
    blockUsed += static_cast<std::size_t>(at - begin);
    pathLength += static_cast<std::size_t>(at - begin);
    penX = run.left;
    penY = bottom;
    if (pathLength >= pathLimit) {
        putText("\"/>\n", 4);
        inPath = false;
    }
}

void SvgWriter::putText(const char* text, std::size_t length) {
    if (block.size() - blockUsed < length) flushBlock();
    std::memcpy(block.data() + blockUsed, text, length);
    blockUsed += length;
}

void SvgWriter::flushBlock() {
    file.write(block.data(), blockUsed);
    blockUsed = 0;
}
