// Windows error numbers to the error codes the programs report.
#pragma once
#include <cstdint>

namespace platform {

int errorCodeFor(std::uint32_t windowsError);
// The code of the last failed service of this thread.
int lastErrorCode();

}  // namespace platform
