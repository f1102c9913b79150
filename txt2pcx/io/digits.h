// The digits of numbers in definition files, fonts and options: one digit's value, and
// decimal digits eight bytes at a time for the reader's common number.
#pragma once
#include <bit>
#include <cstdint>

// The value of a decimal digit, or with hex of a hexadecimal one in either case; -1 for
// any other byte.
inline int digitValue(std::uint8_t c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The number of decimal digits that the eight bytes of w (the first in its lowest byte)
// begin with, 0 to 8.
inline std::uint32_t leadingDigits(std::uint64_t w) {
    constexpr std::uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t zeros = 0x3030303030303030u;
    // A digit is 0x30..0x39: its high nibble is 3, and adding 6 leaves it 3. A carry out
    // of a byte of 0xFA or more spoils only the bytes after that one, which is no digit.
    const std::uint64_t notDigits = ((w & highNibbles) ^ zeros) | (((w + 0x0606060606060606u) & highNibbles) ^ zeros);
    return notDigits == 0 ? 8 : static_cast<std::uint32_t>(std::countr_zero(notDigits)) / 8;
}

// The value of the first count (1 to 8) bytes of w, all decimal digits, the first the
// most significant: moved to the top bytes, then joined in pairs, fours and eights.
inline std::uint32_t digitsValue(std::uint64_t w, std::uint32_t count) {
    std::uint64_t d = (w & 0x0F0F0F0F0F0F0F0Fu) << (8 * (8 - count));
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFu;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFu;
    d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(d);
}
