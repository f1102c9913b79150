// DOS and PC services for the small test programs that run beside GLYPHFON.COM in
// DOSBox: the command tail, copies from other segments, port output, and files.
// Tiny model: CS = DS = ES = SS, and a pointer is an offset in that segment.
#pragma once

#include <stdint.h>

// The command tail in the program segment prefix: a length byte, then the text.
extern "C" const uint8_t pspCommandTail[128];

inline uint16_t dataSegment() {
    uint16_t segment;
    asm volatile("movw %%ds, %0" : "=r"(segment));
    return segment;
}

inline uint16_t offsetOf(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Copies count bytes from segment:offset into our own segment.
inline void copyFromSegment(uint16_t segment, uint16_t offset, void* destination, uint16_t count) {
    uint16_t si = offset, di = offsetOf(destination), cx = count;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %3, %%ds\n\t"
        "cld\n\t"
        "rep movsb\n\t"
        "popw %%ds"
        : "+S"(si), "+D"(di), "+c"(cx)
        : "r"(segment)
        : "memory", "cc");
}

inline void outWord(uint16_t port, uint16_t value) { asm volatile("outw %0, %1" : : "a"(value), "d"(port)); }

// Splits the command tail into blank-separated words, each ended by a zero, into
// text; returns how many (at most maxWords), the start of each in words.
inline int commandWords(char* text, char** words, int maxWords) {
    const int length = pspCommandTail[0] < 127 ? pspCommandTail[0] : 127;
    int count = 0;
    bool inWord = false;
    for (int i = 0; i < length; ++i) {
        const char c = static_cast<char>(pspCommandTail[1 + i]);
        if (c == ' ' || c == '\t' || c == '\r') {
            text[i] = 0;
            inWord = false;
        } else {
            text[i] = c;
            if (!inWord && count < maxWords) words[count++] = &text[i];
            inWord = true;
        }
    }
    text[length] = 0;
    return count;
}

// Creates (or truncates) the file, writes the bytes and closes it; false on any
// failure.
inline bool writeWholeFile(const char* name, const void* bytes, uint16_t count) {
    uint16_t ax = 0x3C00, cx = 0, dx = offsetOf(name);
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "+c"(cx), "+d"(dx), "=@ccc"(failed) : : "bx", "si", "di", "memory");
    if (failed) return false;
    const uint16_t handle = ax;
    ax = 0x4000;
    uint16_t bx = handle;
    cx = count;
    dx = offsetOf(bytes);
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(failed) : : "si", "di", "memory");
    const bool complete = !failed && ax == count;
    ax = 0x3E00;
    bx = handle;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cx", "dx", "si", "di", "cc", "memory");
    return complete;
}
