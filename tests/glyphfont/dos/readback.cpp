// READBACK.COM FILE: writes the state of the text screen to FILE for the host to
// check: the 256 character patterns of font block 0 read from VGA plane 2 (32 bytes
// each), the BIOS data area (256 bytes at 0040:0000) and the 80 by 50 text screen
// (8000 bytes at B800:0000). Prints nothing and calls no video BIOS service.
#include "tests/glyphfont/dos/dos_services.h"

namespace {

constexpr uint16_t fontBytes = 256 * 32;
constexpr uint16_t biosDataBytes = 256;
constexpr uint16_t screenBytes = 80 * 50 * 2;

uint8_t image[fontBytes + biosDataBytes + screenBytes];

// Index in the low byte, value in the high byte, for one outw to an index port.
constexpr uint16_t indexed(uint8_t index, uint8_t value) { return static_cast<uint16_t>(value << 8 | index); }

constexpr uint16_t sequencer = 0x3C4, graphicsController = 0x3CE;

void readCharacterGenerator() {
    asm volatile("cli");
    // Plane 2 alone, linear at A000:0000: sequencer map mask = plane 2, memory mode
    // = sequential; graphics controller read map = 2, mode = 0, A000 64 KB with no
    // odd/even.
    outWord(sequencer, indexed(2, 0x04));
    outWord(sequencer, indexed(4, 0x07));
    outWord(graphicsController, indexed(4, 0x02));
    outWord(graphicsController, indexed(5, 0x00));
    outWord(graphicsController, indexed(6, 0x04));
    copyFromSegment(0xA000, 0, image, fontBytes);
    // Back to colour text: planes 0 and 1, odd/even at B800.
    outWord(sequencer, indexed(2, 0x03));
    outWord(sequencer, indexed(4, 0x03));
    outWord(graphicsController, indexed(4, 0x00));
    outWord(graphicsController, indexed(5, 0x10));
    outWord(graphicsController, indexed(6, 0x0E));
    asm volatile("sti");
}

}  // namespace

int main() {
    char text[128];
    char* words[1];
    if (commandWords(text, words, 1) != 1) return 2;
    readCharacterGenerator();
    copyFromSegment(0x0040, 0, image + fontBytes, biosDataBytes);
    copyFromSegment(0xB800, 0, image + fontBytes + biosDataBytes, screenBytes);
    return writeWholeFile(words[0], image, sizeof image) ? 0 : 3;
}
