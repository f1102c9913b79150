// The first pass over the text, the canvas size, and the three size lines.
#include "render/canvas_geometry.h"

#include <cstdio>
#include <string>

#include "console_output.h"
#include "fatal_error.h"
#include "io/text_reader.h"
#include "platform/error_codes.h"

void measureText(TextReader& text, CanvasGeometry& geometry) {
    // The reader counts each line in every way the text may be read (code page 437 or
    // UTF-8, tabs as one column or to stops) and settles the reading at the end.
    ColumnCounts widest;
    ColumnCounts widestAt;  // in each reading, the first line that is widest
    geometry.textLines = 0;
    text.noteFileSize();
    while (text.lineAhead()) {
        const ColumnCounts line = text.measureLine();
        ++geometry.textLines;
        if (line.tabsAsOne > widest.tabsAsOne) widestAt.tabsAsOne = geometry.textLines;
        if (line.tabsToStops > widest.tabsToStops) widestAt.tabsToStops = geometry.textLines;
        if (line.utf8 > widest.utf8) widestAt.utf8 = geometry.textLines;
        widest.takeWider(line);
        text.nextLine();
    }
    geometry.textColumns = text.settleReading(widest);
    geometry.widestLine = text.inReading(widestAt);
}

namespace {

constexpr std::int64_t sizeLimit = 65535;

// pitch x (count - 1) + span cells, and their dots: false when either leaves 0..65535.
// count - 1 keeps the 16-bit wrap of an empty text: a count of 0 gives 65535, so an empty
// text fails unless its pitch is 0. The header fields and the buffers are 16 bits wide:
// a larger image is refused before anything is written.
bool fitCells(std::uint64_t count, std::uint8_t pitch, int minimum, int maximum, std::uint32_t cellDots,
              std::uint32_t& cells, std::uint32_t& dots) {
    const std::int64_t countLessOne = count == 0 ? 65535 : static_cast<std::int64_t>(count - 1);
    const std::int64_t span = pitch * countLessOne + maximum - minimum + 1;
    if (span < 0 || span > sizeLimit) return false;
    const std::uint64_t spanDots = static_cast<std::uint64_t>(span) * cellDots;
    if (spanDots > static_cast<std::uint64_t>(sizeLimit)) return false;
    cells = static_cast<std::uint32_t>(span);
    dots = static_cast<std::uint32_t>(spanDots);
    return true;
}

// The most columns or lines that fit, by the rule of fitCells.
std::uint64_t mostThatFit(std::uint8_t pitch, int minimum, int maximum, std::uint32_t cellDots) {
    const std::int64_t cellLimit = cellDots == 0 ? sizeLimit : sizeLimit / cellDots;
    const std::int64_t extent = maximum - minimum + 1;
    if (pitch == 0 || extent > cellLimit) return 0;
    return static_cast<std::uint64_t>((cellLimit - extent) / pitch + 1);
}

std::string countText(std::uint64_t count) { return std::to_string(count); }

}  // namespace

void computeCanvasGeometry(const CellFont& font, CanvasGeometry& geometry) {
    const FontExtent& extent = font.extent;
    const bool empty = geometry.textLines == 0 || geometry.textColumns == 0;
    if (!fitCells(geometry.textColumns, font.pitch.hPitch, extent.xMin, extent.xMax, font.dotWidth, geometry.widthCells,
                  geometry.widthDots)) {
        if (empty) raiseFatalError(rangeCheckError, "the text is empty");
        raiseFatalError(rangeCheckError,
                        "line " + countText(geometry.widestLine) + " is " + countText(geometry.textColumns) +
                            " columns wide; at most " +
                            countText(mostThatFit(font.pitch.hPitch, extent.xMin, extent.xMax, font.dotWidth)) +
                            " fit with this definition file");
    }
    if (!fitCells(geometry.textLines, font.pitch.vPitch, extent.yMin, extent.yMax, font.dotHeight, geometry.heightCells,
                  geometry.heightDots)) {
        if (empty) raiseFatalError(rangeCheckError, "the text is empty");
        raiseFatalError(rangeCheckError,
                        "the text has " + countText(geometry.textLines) + " lines; at most " +
                            countText(mostThatFit(font.pitch.vPitch, extent.yMin, extent.yMax, font.dotHeight)) +
                            " fit with this definition file");
    }
}

ImageDescription describeImage(const CanvasGeometry& geometry, const CellFont& font) {
    ImageDescription image;
    image.widthDots = geometry.widthDots;
    image.heightDots = geometry.heightDots;
    image.hDotsPerInch = font.pitch.hPitch * font.dotWidth * 20;
    image.vDotsPerInch = font.pitch.vPitch * font.dotHeight * 20;
    // The paper: the leftmost dot of the first row of the set that a cell sum of 0
    // draws, or of blankRow when that set has no rows. Rows have dotWidth dots, the
    // leftmost at bit dotWidth - 1; with no dots at all the choice does not matter.
    if (font.dotWidth > 0) {
        const std::uint16_t set = font.codeMap[0];
        const PatternRow first = set < font.patternSetTable.size() && !font.patternSetTable[set].rows.empty()
                                     ? font.patternSetTable[set].rows[0]
                                     : 0;
        const PatternRow paperRow = first != 0 ? first : font.blankRow;
        image.inkDot = 1 - ((paperRow >> (font.dotWidth - 1)) & 1u);
    }
    return image;
}

namespace {

void writeReportLine(const char* label, std::uint64_t first, std::uint64_t second, const char* tail) {
    char line[96];
    std::snprintf(line, sizeof line, "%s%10llu%10llu%s", label, static_cast<unsigned long long>(first),
                  static_cast<unsigned long long>(second), tail);
    writeLine(line);
}

}  // namespace

void printSizeReport(const CanvasGeometry& geometry, const CellFont& font) {
    writeReportLine("Ascii file size:", geometry.textColumns, geometry.textLines, "     chars");
    writeReportLine("Charsize:       ", font.dotWidth, font.dotHeight, "     dots");
    writeReportLine("PCX size:       ", geometry.widthDots, geometry.heightDots, "     dots");
    // Written out now, while the text file is the current file, so that a failing
    // standard output is reported here and not blamed on the PCX file later.
    flushOutput();
}
