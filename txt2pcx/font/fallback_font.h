// The fallback font: the letters that neither the definition file nor the code page 437
// rules draw, read between the passes from a bitmap font (GNU Unifont's .hex file by
// default, or the font a definition file names: .hex, or PSF2 with a Unicode table).
//
// Only the glyphs of the characters the first pass noted are read. A .hex file (one
// glyph a line, sorted by code point) is searched, never read through: each character
// is looked for first in the 4 KB after the one before it (the neighbours of a script
// lie close together), then by binary search over the byte offsets of the lines.
//
// A glyph becomes pattern sets of the definition file's cell, one for each cell it
// covers (two for a wide character), numbered after the file's own sets. It is fitted
// to its cells: each way enlarged by the largest whole factor that fits (at least 1)
// and centred, its middle kept where the cells are smaller than the glyph. In cells of
// 8 by 16 dots a glyph stands as it is; in 16 by 16 a narrow one is twice as wide, a
// wide one 32 by 16 over its two cells; in 32 by 32 every glyph is doubled both ways.
// The dots of a letter are the ink of the definition file (the dot value other than
// the paper of a cell of sum 0), so the invert option turns them with the rest.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "font/cell_font.h"
#include "io/fallback_characters.h"

// Unifont where Debian's unifont package installs it; empty where there is none.
extern const char* const defaultFallbackFont;

struct FallbackLetters {
    // The sets one after another, rowsPerSet rows each: dotHeight rows and the 0 that
    // ends a set.
    std::vector<PatternRow> rows;
    std::uint32_t rowsPerSet = 0;
    std::uint32_t cells = 0;    // sets made
    DrawnCode firstCode = 0;    // the code that draws set 0; set k is firstCode + k
    std::uint64_t undrawn = 0;  // noted characters the font has no glyph for: '?'

    const PatternRow* set(std::uint32_t k) const { return rows.data() + std::size_t{k} * rowsPerSet; }
};

// Reads the glyphs of the noted characters from fontFile and gives each one the
// font has its code (firstCode on); the others keep code 0, '?'. False, with nothing
// read, when the file is not there. A file that is no font of either kind, or is
// damaged where it is read, ends the run: 106 for what cannot be read as a .hex line,
// 201 for a value out of range (a PSF2 header, a glyph's size, a code point), with a
// hint; the caller names the file in currentFileName.
bool readFallbackLetters(const std::string& fontFile, const CellFont& font, DrawnCode firstCode,
                         FallbackCharacters& wanted, FallbackLetters& letters);
