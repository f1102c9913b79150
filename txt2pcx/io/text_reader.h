// Buffered reading of text files: characters, line ends (CR, or CR LF), the end of the
// file (a stored byte 26 or the physical end) and numbers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fatal_error.h"
#include "file.h"

// The pending I/O result: 0, or the code of the first failure. While it is set every
// reading operation does nothing.
extern std::uint16_t ioResult;

inline void checkIoResult() {
    if (ioResult != 0) raiseFatalError(ioResult);
}

constexpr std::uint8_t endMark = 26;

struct TextReader {
    std::string name;
    bool isOpen = false;
    // Reading an unnamed copy of the named file (copyUnlessRegular): rewind goes back to
    // the copy's first byte, since there is no name to open it by again.
    bool isCopy = false;
    platform::FileHandle handle = platform::noFile;
    std::vector<std::uint8_t> buffer;  // attached before open; its size is one refill
    std::uint32_t position = 0;
    std::uint32_t fill = 0;

    void open();
    void rewind();
    void close();

    std::uint8_t readChar() {
        if (!readable()) return endMark;
        const int next = fetch();
        if (next == physicalEnd) return endMark;
        ++position;
        return static_cast<std::uint8_t>(next);
    }
    bool atFileEnd() {
        if (!readable()) return false;
        const int next = fetch();
        return next == physicalEnd || next == endMark;
    }
    bool atLineEnd() {
        if (!readable()) return false;
        const int next = fetch();
        return next == physicalEnd || next == endMark || next == '\r';
    }
    void skipLine();
    std::int32_t readNumber();

    // The next byte, or physicalEnd; consumes nothing.
    static constexpr int physicalEnd = -1;
    int fetch() { return position < fill ? buffer[position] : refill(); }
    int refill();
    // False when nothing may be read: an error is pending, or the file is not open
    // (which sets ioResult to 104).
    bool readable() {
        if (ioResult != 0) return false;
        if (isOpen) return true;
        ioResult = 104;
        return false;
    }
};
