// Windows error numbers to the error codes the programs report.
#pragma once
#include <cstdint>

namespace platform {

// Code for an error number that has no code of its own: it has no message, so the
// error line says "Unknown error", and it stays below 200 so the line names the file.
constexpr int unknownErrorCode = 99;

int errorCodeFor(std::uint32_t windowsError);
// The code of the last failed service of this thread.
int lastErrorCode();

}  // namespace platform
