// glyphfont on the Linux console: 80-column colour text, the 8-by-8 font, and sixteen
// glyphs of its own whose strokes join up on screen. Arguments are not read, with one
// exception: a sole "--version" prints the version instead.
#include <cstdio>
#include <cstring>

#include "glyphfont/screen_glyph.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("glyphfont " GLYPHFONT_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    prepareScreen();
    return 0;
}
