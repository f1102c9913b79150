// The pending result of file and directory operations, tested right after each
// statement that may fail.
#pragma once
#include <cstdint>

#include "fatal_error.h"

// The pending I/O result: 0, or the code of the first failure. While it is set every
// reading operation does nothing.
extern std::uint16_t ioResult;

inline void checkIoResult() {
    if (ioResult != 0) raiseFatalError(ioResult);
}
