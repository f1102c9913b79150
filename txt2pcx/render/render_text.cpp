// The second pass over the text.
#include "render/render_text.h"

#include <vector>

#include "io/text_reader.h"

namespace {

// How a character's glyph goes into the ring, found once for the pass: nothing at all
// (no cells, or only codes of 0), one add (a glyph of one cell: most letters), a few adds
// (the cells other than 0 of a glyph that has few: a line character's 3 x 3 block holds
// two or three), or the glyph's own loops.
struct CellStamp {
    std::int8_t y = 0;
    std::int8_t x = 0;
    CellCode code = 0;
};

constexpr unsigned fewCells = 8;

struct GlyphStamp {
    enum Kind : std::uint8_t { nothing, oneCell, someCells, allCells, letter };
    Kind kind = nothing;
    std::uint8_t count = 0;       // someCells: how many
    std::uint16_t letterSet = 0;  // letter: the set its cell draws
    CellStamp cells[fewCells];
};

// One stamp for every drawn code: the 256 of code page 437, the file's glyphs of code
// points, then the cells of the fallback letters, one cell each at the origin.
std::vector<GlyphStamp> prepareStamps(const CellFont& font, const FallbackLetters* letters) {
    const std::size_t ownCodes = firstPointCode + font.pointGlyphs.size();
    std::vector<GlyphStamp> stamps(ownCodes + (letters != nullptr ? letters->cells : 0));
    for (std::size_t k = ownCodes; k < stamps.size(); ++k) {
        stamps[k].kind = GlyphStamp::letter;
        stamps[k].letterSet = static_cast<std::uint16_t>(font.patternSetTable.size() + (k - ownCodes));
    }
    for (DrawnCode c = 0; c < ownCodes; ++c) {
        const Glyph& glyph = glyphOf(font, c);
        GlyphStamp& stamp = stamps[c];
        if (glyph.yMin > glyph.yMax || glyph.xMin > glyph.xMax) continue;
        unsigned nonZero = 0;
        const CellCode* code = glyph.cells.data();
        for (int y = glyph.yMin; y <= glyph.yMax; ++y) {
            for (int x = glyph.xMin; x <= glyph.xMax; ++x, ++code) {
                if (*code == 0) continue;
                if (nonZero < fewCells)
                    stamp.cells[nonZero] = CellStamp{static_cast<std::int8_t>(y), static_cast<std::int8_t>(x), *code};
                ++nonZero;
            }
        }
        stamp.kind = nonZero == 0          ? GlyphStamp::nothing
                     : nonZero == 1        ? GlyphStamp::oneCell
                     : nonZero <= fewCells ? GlyphStamp::someCells
                                           : GlyphStamp::allCells;
        stamp.count = static_cast<std::uint8_t>(nonZero <= fewCells ? nonZero : 0);
    }
    return stamps;
}

// The line being stamped: its pen, and its rows by the glyph's own row number (rows[y]
// is the ring's row at index y + ringOffset, which stays put for the whole line).
struct LineStamper {
    const CellFont& font;
    const GlyphStamp* stamps;
    BandRing& ring;
    CellCode* const* rows;
    std::uint16_t* const* letterRows;  // like rows, the letters beside them; null without letters
    int penColumn;
    int hPitch;

    void add(const CellStamp& cell) { rows[cell.y][penColumn + cell.x] += cell.code; }
    void stamp(DrawnCode c) {
        const GlyphStamp& s = stamps[c];
        if (s.kind == GlyphStamp::oneCell) {
            add(s.cells[0]);
        } else if (s.kind == GlyphStamp::someCells) {
            for (unsigned k = 0; k < s.count; ++k) add(s.cells[k]);
        } else if (s.kind == GlyphStamp::allCells) {
            stampGlyph(ring, glyphOf(font, c), penColumn);
        } else if (s.kind == GlyphStamp::letter) {
            // The cell draws the letter whatever its sum; the sum only has to be other
            // than 0, which the packer takes for an untouched cell.
            rows[0][penColumn] += 1;
            letterRows[0][penColumn] = s.letterSet;
        }
        penColumn += hPitch;
    }
};

}  // namespace

void renderText(TextReader& text, const CanvasGeometry& geometry, const CellFont& font, BandRing& ring,
                ScanlinePacker& packer, PictureWriter& picture, const FallbackLetters* letters) {
    const std::uint64_t textLines = geometry.textLines;
    const std::uint64_t textColumns = geometry.textColumns;
    const std::vector<GlyphStamp> stamps = prepareStamps(font, letters);
    text.ownCodes = font.codePoints.empty() ? nullptr : &font.codePoints;

    // An empty text (both pitches 0) renders no line, yet the header announces
    // heightCells rows, which is ringHeight here: write them, all zero.
    if (textLines == 0) emitBandRows(ring, static_cast<std::uint32_t>(ring.ringHeight), packer, picture);

    for (std::uint64_t line = 1; line <= textLines; ++line) {
        LineStamper stamper{
            font,
            stamps.data(),
            ring,
            ring.lookup.data() + (ring.ringOffset - ringIndexLow),
            ring.letterRows.empty() ? nullptr : ring.letterLookup.data() + (ring.ringOffset - ringIndexLow),
            1 - font.extent.xMin,
            font.pitch.hPitch};
        std::uint64_t column = 0;
        // Runs of plain bytes straight from the buffer, and whatever lies between them
        // one code at a time. Only the first textColumns codes lie inside the canvas:
        // anything a grown line adds is read, not stamped.
        for (;;) {
            const std::uint8_t* run;
            const std::uint32_t count = text.takePlainRun(run);
            const std::uint64_t room = textColumns - column;
            const std::uint32_t drawn = count < room ? count : static_cast<std::uint32_t>(room);
            for (std::uint32_t k = 0; k < drawn; ++k) stamper.stamp(run[k]);
            column += drawn;
            DrawnCode c;
            if (!text.nextCharInLine(c)) break;
            if (column < textColumns) {
                stamper.stamp(c);
                ++column;
            }
        }
        // The line's glyphs reach no further right than the last pen's column plus the
        // font's xMax: the packer need not look beyond it in the rows of this line.
        if (column > 0)
            noteStampedLine(ring, static_cast<std::uint32_t>(stamper.penColumn - stamper.hPitch + font.extent.xMax));
        text.nextLine();
        emitBandRows(ring, line == textLines ? static_cast<std::uint32_t>(ring.ringHeight) : font.pitch.vPitch, packer,
                     picture);
    }
}
