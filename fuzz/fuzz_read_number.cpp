// Fuzzes TextReader::readNumber against a second, plain reading of the number rules:
// every call must return the value the rules give, set 106 exactly for a malformed
// token, and leave the reader on the byte after the token. The first input byte picks
// the buffer size (1..64), so that refills fall inside tokens and separators.
#include <cstdint>
#include <optional>

#include "fuzz/fuzz_support.h"
#include "text_buffer.h"
#include "io/text_reader.h"

namespace {

int digit(std::uint8_t c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of a stored token (its first 32 bytes), or nothing when it is malformed.
std::optional<std::int32_t> convert(const std::uint8_t* token, std::size_t size) {
    std::size_t i = 0;
    bool negative = false;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        i = 1;
    }
    if (i == size) return std::nullopt;
    std::uint32_t value = 0;
    if (token[i] == '$') {
        if (++i == size) return std::nullopt;
        for (; i < size; ++i) {
            const int d = digit(token[i], true);
            if (d < 0 || (value >> 28) != 0) return std::nullopt;
            value = (value << 4) | static_cast<std::uint32_t>(d);
        }
    } else {
        std::uint64_t decimal = 0;
        for (; i < size; ++i) {
            const int d = digit(token[i], false);
            if (d < 0) return std::nullopt;
            decimal = decimal * 10 + static_cast<std::uint64_t>(d);
            if (decimal > 2147483647) return std::nullopt;
        }
        value = static_cast<std::uint32_t>(decimal);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t bufferSize = 1 + data[0] % 64;
    const std::uint8_t* file = data + 1;
    const std::size_t fileSize = size - 1;
    MemoryFile input(file, fileSize);

    ioResult = 0;
    TextReader reader;
    reader.name = input.name;
    attachTextBuffer(reader, bufferSize);
    reader.open();
    FUZZ_CHECK(ioResult == 0, "open gave %d", ioResult);

    std::size_t pos = 0;
    for (;;) {
        while (pos < fileSize && file[pos] != endMark && file[pos] <= 32) ++pos;
        const std::size_t start = pos;
        while (pos < fileSize && file[pos] > 32) ++pos;
        std::optional<std::int32_t> expected = 0;
        if (pos > start) expected = convert(file + start, pos - start < 32 ? pos - start : 32);

        const std::int32_t got = reader.readNumber();
        if (expected) {
            FUZZ_CHECK(ioResult == 0 && got == *expected, "at %zu: got %d (ioResult %d), expected %d", start, got,
                       ioResult, *expected);
        } else {
            FUZZ_CHECK(ioResult == 106 && got == 0, "at %zu: got %d (ioResult %d), expected 106", start, got, ioResult);
            ioResult = 0;
        }
        const int next = reader.fetch();
        FUZZ_CHECK(next == (pos < fileSize ? file[pos] : TextReader::physicalEnd),
                   "after the token at %zu the reader sees %d", start, next);
        if (pos == start) break;  // no token: the end of the file or a byte 26
    }
    FUZZ_CHECK(reader.atFileEnd(), "not at the end after the last number");
    FUZZ_CHECK(reader.readNumber() == 0 && ioResult == 0, "a number after the end");
    closeAndRelease(reader);
    return 0;
}
