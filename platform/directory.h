// The working directory: noted at start, changed into the program's directory and back.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The characters that end a directory name in a path: '/' on POSIX; '\' on Windows,
// where '/' is taken as well.
extern const std::string_view directorySeparators;
// True where an absolute path begins with '/' (POSIX): a parameter in that form may be
// a file name rather than the option.
extern const bool slashBeginsAbsolutePath;

// The current directory as the platform reports it. On Windows: the drive letter in
// upper case, ':', '\' and the path, with no trailing '\' except at a drive's root.
std::string currentDirectory();
// Notes the working directory as the one the run started in and returns its text, as
// currentDirectory reports it. POSIX keeps a descriptor of the directory as well, so
// that the way back leads to that very directory even when its name no longer does.
std::string noteStartDirectory();
// Makes the noted start directory the working directory again; startDir is its text.
// POSIX goes back through the descriptor: a start directory renamed since is found
// under its new name, and one removed since becomes current all the same, so that the
// first open or create in it fails and nothing lands in a directory the run was not
// started in. Windows, where a directory in use cannot be removed, changes to startDir.
int returnToStartDirectory(const std::string& startDir);
// The run is over: POSIX closes the descriptor of the start directory. Called once at
// the end of every run that noted one, however it ended.
void forgetStartDirectory();
// Changes the working directory; an empty name does nothing. On Windows a name whose
// second character is ':' selects that drive first (15 when it cannot be selected),
// and a name of only the letter and ':' changes nothing more. Returns 0 or the error code.
int changeDirectory(const std::string& name);
// The name made absolute against the working directory, for comparing files later
// from another directory.
std::string fullPath(const std::string& name);

}  // namespace platform
