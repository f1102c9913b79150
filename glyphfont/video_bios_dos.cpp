// The video services on a PC in real mode: interrupt 10h of the video BIOS. Part of
// a .COM program (tiny model: CS = DS = ES = SS, every pointer an offset in it).
#include "glyphfont/video_bios.h"

// The BIOS results are not examined: AX to SI are given as in-out operands only so
// that the compiler keeps nothing in them across the call. BP (which some BIOSes do
// not preserve on a mode set) and ES are saved and restored inside the assembly.

void videoSetMode(uint8_t mode) {
    uint16_t ax = mode;  // AH = 00h
    asm volatile(
        "pushw %%bp\n\t"
        "pushw %%es\n\t"
        "int $0x10\n\t"
        "popw %%es\n\t"
        "popw %%bp"
        : "+a"(ax)
        :
        : "bx", "cx", "dx", "si", "di", "cc", "memory");
}

void videoLoadRomFont8x8(uint8_t block) {
    uint16_t ax = 0x1112;
    uint16_t bx = block;  // BH = 0, BL = the block
    asm volatile(
        "pushw %%bp\n\t"
        "pushw %%es\n\t"
        "int $0x10\n\t"
        "popw %%es\n\t"
        "popw %%bp"
        : "+a"(ax), "+b"(bx)
        :
        : "cx", "dx", "si", "di", "cc", "memory");
}

void videoLoadUserPatterns(uint8_t block, uint8_t bytesPerPattern, uint16_t count, uint16_t firstCode,
                           const uint8_t* patterns) {
    uint16_t ax = 0x1100;
    uint16_t bx = static_cast<uint16_t>(bytesPerPattern << 8 | block);  // BH, BL
    uint16_t cx = count;
    uint16_t dx = firstCode;
    // ES:BP = the patterns: ES is our own segment (= DS), BP the pointer's offset.
    uint16_t si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(patterns));
    // The memory clobber makes the compiler store the patterns before the call.
    asm volatile(
        "pushw %%bp\n\t"
        "pushw %%es\n\t"
        "pushw %%ds\n\t"
        "popw %%es\n\t"
        "movw %%si, %%bp\n\t"
        "int $0x10\n\t"
        "popw %%es\n\t"
        "popw %%bp"
        : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si)
        :
        : "di", "cc", "memory");
}
