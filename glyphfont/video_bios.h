// The three video BIOS services that glyphfont uses; each platform supplies them in
// a source of its own (video_bios_dos.cpp: interrupt 10h; video_bios_linux.cpp: the
// Linux console's font ioctls), chosen by the build.
#pragma once

// The C header and its names: the DOS build is freestanding, and <cstdint> would pull
// in the host C library's headers there. Host code includes <cstdint> and says std::.
#include <stdint.h>

// Set video mode (AH = 00h): mode 3 is 80 by 25 colour text, and the screen is
// cleared.
void videoSetMode(uint8_t mode);

// Load the ROM 8-by-8 font into the font block and adopt its height (AX = 1112h).
void videoLoadRomFont8x8(uint8_t block);

// Load user character patterns (AX = 1100h): count patterns of bytesPerPattern bytes
// each, for the character codes firstCode, firstCode + 1, ..., from patterns.
void videoLoadUserPatterns(uint8_t block, uint8_t bytesPerPattern, uint16_t count, uint16_t firstCode,
                           const uint8_t* patterns);
