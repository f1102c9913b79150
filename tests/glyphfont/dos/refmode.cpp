// REFMODE.COM: only the first two steps of glyphfont (mode 3, the ROM 8-by-8 font),
// through the same interrupt 10h layer, so that the host can compare every other
// character's pattern with the ROM's.
#include "glyphfont/video_bios.h"

int main() {
    videoSetMode(3);
    videoLoadRomFont8x8(0);
    return 0;
}
