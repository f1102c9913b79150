// The first pass: the size of the text, and from it the size of the picture.
#pragma once
#include <cstdint>

#include "font/cell_font.h"
#include "picture/image_description.h"

struct TextReader;

struct CanvasGeometry {
    std::uint64_t textColumns = 0;  // exact counts: no 16-bit wrap
    std::uint64_t textLines = 0;
    std::uint64_t widestLine = 0;   // the first line that is textColumns wide, from 1
    std::uint32_t widthCells = 0;   // 1..65535
    std::uint32_t heightCells = 0;  // 1..65535
    std::uint32_t widthDots = 0;    // 0..65535
    std::uint32_t heightDots = 0;   // 0..65535
};

// Reads the text file, opened with openText, to its end and counts its columns and lines;
// settles how the second pass reads it.
void measureText(TextReader& text, CanvasGeometry& geometry);
// Fills in the cell and dot sizes; a size outside 0..65535 is FatalError 201, with the
// hint that says which: an empty text, the widest line, or the number of lines.
void computeCanvasGeometry(const CellFont& font, CanvasGeometry& geometry);
// The picture's size and resolution, as the writers take them: dotWidth and dotHeight
// are the font's as they stand, the resolution comes from the pitches, not from the
// band rows drawn after the last line.
ImageDescription describeImage(const CanvasGeometry& geometry, const CellFont& font);
// The three size lines on standard output.
void printSizeReport(const CanvasGeometry& geometry, const CellFont& font);
