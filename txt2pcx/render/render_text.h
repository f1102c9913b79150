// The second pass: every character's glyph stamped into the band ring, and after each
// line the band rows that no later line can reach emitted to the packer.
#pragma once
#include <cstdint>

#include "render/band_ring.h"
#include "render/canvas_geometry.h"
#include "font/cell_font.h"
#include "font/fallback_font.h"

struct PictureWriter;
struct ScanlinePacker;
struct TextReader;

// Reads textLines lines from the rewound text file and leaves the file open. Only what
// the first pass measured is drawn: a character beyond textColumns in its line is read
// but not stamped, and lines beyond textLines are not read, so a file that changed
// between the passes still gives the image its header announces.
// letters: the fallback letters the reader's codes from letters->firstCode on draw, one
// cell each; the ring has their rows (createBandRing with letters).
void renderText(TextReader& text, const CanvasGeometry& geometry, const CellFont& font, BandRing& ring,
                ScanlinePacker& packer, PictureWriter& picture, const FallbackLetters* letters = nullptr);
