// The working directory: noted at start, changed into the program's directory and back.
#pragma once
#include <string>

namespace platform {

constexpr char directorySeparator = '/';

// The current directory as the platform reports it.
std::string currentDirectory();
// Changes the working directory; an empty name does nothing. Returns 0 or the error code.
int changeDirectory(const std::string& name);

}  // namespace platform
