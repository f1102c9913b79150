// The command line of a Windows program, split the way the parameters of this program
// are defined: the program's name is skipped, and the tail is cut into maximal runs of
// characters above the blank. There is no quoting: '"' is a character like any other.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// commandLine is the whole line, program name first, as GetCommandLineW gives it.
std::vector<std::string> splitCommandTail(std::wstring_view commandLine);

}  // namespace platform
