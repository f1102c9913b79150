// Buffered reading of text files.
#include "text_reader.h"

std::uint16_t ioResult = 0;

void TextReader::open() {
    position = 0;
    fill = 0;
    platform::FileHandle opened = platform::noFile;
    const int code = platform::openForReading(name, opened);
    if (code != 0) {
        ioResult = static_cast<std::uint16_t>(code);
        return;
    }
    handle = opened;
    isOpen = true;
}

void TextReader::rewind() {
    if (isCopy) {
        position = 0;
        fill = 0;
        const int code = platform::rewindFile(handle);
        if (code != 0) ioResult = static_cast<std::uint16_t>(code);
        return;
    }
    close();
    if (ioResult == 0) open();
}

void TextReader::close() {
    if (!isOpen) return;
    isOpen = false;
    isCopy = false;
    const int code = platform::closeFile(handle);
    handle = platform::noFile;
    if (code != 0 && ioResult == 0) ioResult = static_cast<std::uint16_t>(code);
}

int TextReader::refill() {
    position = 0;
    fill = 0;
    std::size_t got = 0;
    const int code = platform::readFile(handle, buffer.data(), buffer.size(), got);
    if (code != 0) {
        ioResult = static_cast<std::uint16_t>(code);
        return physicalEnd;
    }
    fill = static_cast<std::uint32_t>(got);
    return fill > 0 ? buffer[0] : physicalEnd;
}

void TextReader::skipLine() {
    if (!readable()) return;
    for (;;) {
        const int next = fetch();
        if (next == physicalEnd || next == endMark) return;
        ++position;
        if (next == '\r') break;
    }
    if (fetch() == '\n') ++position;
}

namespace {

constexpr std::size_t tokenLimit = 32;

int digitValue(std::uint8_t c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Converts a stored token of 1 to 32 bytes; false when it is malformed.
bool convertToken(const std::uint8_t* token, std::size_t length, std::int32_t& result) {
    std::size_t i = 0;
    bool negative = false;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        if (++i == length) return false;
    }
    const bool hex = token[i] == '$';
    if (hex && ++i == length) return false;
    std::uint32_t value = 0;
    const std::size_t firstDigit = i;
    for (; i < length; ++i) {
        const int digit = digitValue(token[i], hex);
        if (digit < 0) break;
        if (hex) {
            if (value >> 28 != 0) return false;  // a 1 bit would leave the 32 bits
            value = value << 4 | static_cast<std::uint32_t>(digit);
        } else {
            const std::uint64_t next = std::uint64_t{value} * 10 + static_cast<std::uint32_t>(digit);
            if (next > 2147483647u) return false;
            value = static_cast<std::uint32_t>(next);
        }
    }
    if (i != length || i == firstDigit) return false;
    if (negative) value = 0u - value;
    result = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

std::int32_t TextReader::readNumber() {
    if (!readable()) return 0;
    int next = fetch();
    while (next != physicalEnd && next != endMark && next <= ' ') {
        ++position;
        next = fetch();
    }
    std::uint8_t token[tokenLimit];
    std::size_t length = 0;
    while (next != physicalEnd && next > ' ') {
        if (length < tokenLimit) token[length++] = static_cast<std::uint8_t>(next);
        ++position;
        next = fetch();
    }
    if (length == 0) return 0;
    std::int32_t result = 0;
    if (!convertToken(token, length, result)) {
        if (ioResult == 0) ioResult = 106;
        return 0;
    }
    return result;
}
