// Process services: the program's own path, interruption from the keyboard.
#pragma once
#include <string>

namespace platform {

// The full path of the running program file; argv0 is the fallback where the
// platform cannot tell.
std::string ownPath(const char* argv0);
// Ctrl-C ends the process at once with status 255 and no message; a closed pipe on
// standard output becomes a write error instead of ending the process.
void installInterruptHandling();

}  // namespace platform
