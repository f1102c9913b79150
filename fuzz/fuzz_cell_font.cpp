// Fuzzes loadCellFont: any definition file either ends in a FatalError with one of the
// loader's codes or gives a font that keeps what the renderer relies on (every glyph
// inside the extent, every row exactly dotWidth dots, every code naming a set). The
// first input byte's low bit is the invert option.
#include <cstdint>

#include "font/cell_font.h"
#include "fatal_error.h"
#include "fuzz/fuzz_support.h"
#include "io/text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool invert = (data[0] & 1) != 0;
    MemoryFile input(data + 1, size - 1);
    DescriptorsKept descriptors;
    ioResult = 0;
    const std::string name = input.name;
    currentFileName = &name;
    CellFont font;
    try {
        loadCellFont(name, invert, font);
    } catch (const FatalError& error) {
        // 100: the file ends inside a record.
        FUZZ_CHECK(error.code == 100 || error.code == 106 || error.code == 201 || error.code == 203, "code %d",
                   error.code);
        return 0;
    }
    FUZZ_CHECK(ioResult == 0, "loaded with ioResult %d", ioResult);

    const FontExtent& extent = font.extent;
    FUZZ_CHECK(extent.xMin <= 0 && extent.xMax >= 0 && extent.yMin <= 0 && extent.yMax >= 0, "extent %d %d %d %d",
               extent.xMin, extent.xMax, extent.yMin, extent.yMax);
    for (int code = 0; code < 256; ++code) {
        const Glyph& glyph = font.glyphTable[code];
        FUZZ_CHECK(glyph.xMin >= extent.xMin && glyph.xMax <= extent.xMax && glyph.yMin >= extent.yMin &&
                       glyph.yMax <= extent.yMax,
                   "glyph %d outside the extent", code);
        const long cells = long(glyph.xMax - glyph.xMin + 1) * long(glyph.yMax - glyph.yMin + 1);
        FUZZ_CHECK(cells >= 0 && static_cast<std::size_t>(cells) == glyph.cells.size(),
                   "glyph %d has %zu cells for a box of %ld", code, glyph.cells.size(), cells);
    }
    FUZZ_CHECK(font.dotWidth <= 31 && font.dotHeight <= 31, "cell %u x %u", font.dotWidth, font.dotHeight);
    const PatternRow marker = PatternRow{1} << font.dotWidth;
    const PatternRow blank = invert ? marker | (marker - 1) : marker;
    FUZZ_CHECK(font.blankRow == blank, "blankRow %u for %u dots", font.blankRow, font.dotWidth);
    FUZZ_CHECK(font.patternSetTable.size() <= patternSetLimit, "%zu sets", font.patternSetTable.size());
    std::size_t tallest = 0;
    for (const PatternSet& set : font.patternSetTable) {
        std::size_t rows = 0;
        while (rows < set.rows.size() && set.rows[rows] != 0) {
            FUZZ_CHECK(set.rows[rows] >> font.dotWidth == 1, "row %#x is not %u dots wide", set.rows[rows],
                       font.dotWidth);
            ++rows;
        }
        FUZZ_CHECK(rows <= patternSetRowLimit, "a set of %zu rows", rows);
        if (rows > tallest) tallest = rows;
    }
    FUZZ_CHECK(tallest == font.dotHeight, "dotHeight %u, tallest set %zu", font.dotHeight, tallest);
    FUZZ_CHECK(font.codeMap.size() == codeMapSize, "code map of %zu", font.codeMap.size());
    for (std::uint16_t set : font.codeMap)
        FUZZ_CHECK(set < font.patternSetTable.size(), "a code maps to set %u of %zu", set, font.patternSetTable.size());
    return 0;
}
