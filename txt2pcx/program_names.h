// The names derived from the program's own path: the default definition file, the
// program's upper-case name and its directory.
#pragma once
#include <string>
#include <string_view>

struct ProgramNames {
    std::string programName;
    std::string programDir;
    std::string defFileName;
};

// separators are the characters that end a directory name ("/" on POSIX, "\\/" on
// Windows).
ProgramNames deriveProgramNames(const std::string& ownPath, std::string_view separators);

// A name without a '.' anywhere (directory parts included) gets the extension.
std::string withDefaultExtension(const std::string& name, const char* extension);
