// The working directory on POSIX: no drives, chdir() of the whole name.
#include "directory.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

#include "error_code_posix.h"

namespace platform {

const std::string_view directorySeparators = "/";
const bool slashBeginsAbsolutePath = true;

std::string currentDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
}

int changeDirectory(const std::string& name) {
    if (name.empty()) return 0;
    if (chdir(name.c_str()) != 0) {
        // A missing directory is "path not found", whatever part of it is missing.
        const int code = errorCodeFor(errno, Operation::other, &name);
        return code == 2 ? 3 : code;
    }
    return 0;
}

std::string fullPath(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    std::string dir = currentDirectory();
    if (dir.back() != '/') dir += '/';
    return dir + name;
}

}  // namespace platform
