// The first pass over the text, the canvas size, and the three size lines.
#include "render/canvas_geometry.h"

#include <cstdio>

#include "console_output.h"
#include "fatal_error.h"
#include "io/text_reader.h"
#include "platform/error_codes.h"

void measureText(TextReader& text, CanvasGeometry& geometry) {
    // The reader counts each line in every way the text may be read (code page 437 or
    // UTF-8, tabs as one column or to stops) and settles the reading at the end.
    ColumnCounts widest;
    geometry.textLines = 0;
    while (text.lineAhead()) {
        widest.takeWider(text.measureLine());
        ++geometry.textLines;
        text.nextLine();
    }
    geometry.textColumns = text.settleReading(widest);
}

namespace {

constexpr std::int64_t sizeLimit = 65535;

// pitch x (count - 1) + span, where count - 1 keeps the 16-bit wrap of an empty text:
// a count of 0 gives 65535, so an empty text fails unless its pitch is 0.
std::uint32_t cellsFor(std::uint64_t count, std::uint8_t pitch, int minimum, int maximum) {
    const std::int64_t countLessOne = count == 0 ? 65535 : static_cast<std::int64_t>(count - 1);
    const std::int64_t cells = pitch * countLessOne + maximum - minimum + 1;
    if (cells < 0 || cells > sizeLimit) raiseFatalError(rangeCheckError);
    return static_cast<std::uint32_t>(cells);
}

// The header fields and the buffers are 16 bits wide: a larger image is refused
// before anything is written.
std::uint32_t dotsFor(std::uint32_t cells, std::uint32_t cellDots) {
    const std::uint64_t dots = std::uint64_t{cells} * cellDots;
    if (dots > static_cast<std::uint64_t>(sizeLimit)) raiseFatalError(rangeCheckError);
    return static_cast<std::uint32_t>(dots);
}

}  // namespace

void computeCanvasGeometry(const CellFont& font, CanvasGeometry& geometry) {
    geometry.widthCells = cellsFor(geometry.textColumns, font.pitch.hPitch, font.extent.xMin, font.extent.xMax);
    geometry.heightCells = cellsFor(geometry.textLines, font.pitch.vPitch, font.extent.yMin, font.extent.yMax);
    geometry.widthDots = dotsFor(geometry.widthCells, font.dotWidth);
    geometry.heightDots = dotsFor(geometry.heightCells, font.dotHeight);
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
