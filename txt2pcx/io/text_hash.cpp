// The hash of a text's bytes: one pass of whole buffers, no per-character work beyond
// a multiply for every eight bytes.
#include "io/text_hash.h"

#include <cstring>

std::uint64_t hashTextBytes(TextReader& text) {
    constexpr std::uint64_t prime = 0x100000001B3u;
    std::uint64_t hash = 0xCBF29CE484222325u;
    text.rewind();
    while (ioResult == 0 && text.refill() != TextReader::physicalEnd) {
        const std::uint8_t* bytes = text.buffer.data();
        std::size_t left = text.fill;
        for (; left >= 8; left -= 8, bytes += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes, sizeof word);
            hash = (hash ^ word) * prime;
        }
        for (; left > 0; --left, ++bytes) hash = (hash ^ *bytes) * prime;
    }
    if (ioResult == 0) text.rewind();
    return hash;
}
