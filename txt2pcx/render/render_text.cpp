// The second pass over the text.
#include "render_text.h"

#include "scanline_packer.h"
#include "text_reader.h"

void renderText(TextReader& text, const CanvasGeometry& geometry, const CellFont& font, BandRing& ring,
                ScanlinePacker& packer, PictureWriter& picture) {
    const int hPitch = font.pitch.hPitch;
    const std::uint64_t textLines = geometry.textLines;
    const std::uint64_t textColumns = geometry.textColumns;

    // An empty text (both pitches 0) renders no line, yet the header announces
    // heightCells rows, which is ringHeight here: write them, all zero.
    if (textLines == 0) emitBandRows(ring, static_cast<std::uint32_t>(ring.ringHeight), packer, picture);

    for (std::uint64_t line = 1; line <= textLines; ++line) {
        int penColumn = 1 - font.extent.xMin;
        std::uint64_t column = 0;
        std::uint8_t c;
        while (text.nextCharInLine(c)) {
            // One test per character, none per cell: the first textColumns characters
            // lie inside the canvas, anything a grown line adds does not.
            if (column < textColumns) {
                stampGlyph(ring, font.glyphTable[c], penColumn);
                penColumn += hPitch;
                ++column;
            }
        }
        text.nextLine();
        emitBandRows(ring, line == textLines ? static_cast<std::uint32_t>(ring.ringHeight) : font.pitch.vPitch, packer,
                     picture);
    }
}
