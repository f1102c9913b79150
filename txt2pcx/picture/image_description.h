// What a picture writer needs to know of the image it writes, and nothing more: made by
// the geometry phase from the canvas and the font (describeImage), read by the writers.
#pragma once
#include <cstdint>

#include "picture/picture_look.h"

struct ImageDescription {
    std::uint32_t widthDots = 0;   // 0..65535
    std::uint32_t heightDots = 0;  // 0..65535
    // Dots per inch, exact: one character advance (hPitch cells of dotWidth dots) and one
    // line advance (vPitch cells of dotHeight dots) each measure 1/20 inch. 255 x 15 x 20
    // is 76,500, which a 16-bit field keeps as 10,964.
    std::uint32_t hDotsPerInch = 0;
    std::uint32_t vDotsPerInch = 0;
    // The dots the characters draw, 0 or 1: the value other than the paper's, which is
    // the dot a cell that no glyph reaches shows at its top left. The shipped definition
    // files have white paper (1), so their ink is 0; the invert option swaps both.
    std::uint32_t inkDot = 1;
    PictureLook look{};
};
