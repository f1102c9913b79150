// GLYPHFON.COM: 80-column colour text, the 8-by-8 ROM font, and sixteen glyphs of its
// own whose strokes join up on screen. No arguments, no output, status 0.
#include "glyphfont/screen_glyph.h"

int main() {
    prepareScreen();
    return 0;
}
