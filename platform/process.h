// Process services: the program's own path, its parameters, interruption from the keyboard.
#pragma once
#include <string>
#include <vector>

namespace platform {

// The full path of the running program file; argv0 is the fallback where the
// platform cannot tell.
std::string ownPath(const char* argv0);
// The parameters. POSIX: as the shell split them. Windows: the command tail split into
// maximal runs of characters above the blank, with no quoting.
std::vector<std::string> commandParameters(int argc, char** argv);
// Ctrl-C (and Ctrl-Break) ends the process at once with status 255 and no message; a
// closed pipe on standard output, and on POSIX a file that reaches the process's size
// limit, become write errors instead of ending the process. On Windows a critical disk
// error (a drive with no medium) fails the operation with its code and never puts a
// system dialog in front of the user.
void installInterruptHandling();

}  // namespace platform
