// The names derived from the program's own path: the default definition file, the
// program's upper-case name and its directory.
#pragma once
#include <string>

struct ProgramNames {
    std::string programName;
    std::string programDir;
    std::string defFileName;
};

ProgramNames deriveProgramNames(const std::string& ownPath);

// A name without a '.' anywhere (directory parts included) gets the extension.
std::string withDefaultExtension(const std::string& name, const char* extension);
