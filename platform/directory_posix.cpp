// The working directory on POSIX: no drives, chdir() of the whole name.
#include "platform/directory.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/error_code_posix.h"
#include "platform/error_codes.h"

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

namespace {

int startDirectory = -1;
int startDirectoryError = 0;  // why there is no descriptor

}  // namespace

void forgetStartDirectory() {
    if (startDirectory >= 0) ::close(startDirectory);
    startDirectory = -1;
    startDirectoryError = 0;
}

std::string noteStartDirectory() {
    forgetStartDirectory();  // a note still held from an earlier run goes first
    // O_PATH: a directory the run may search but not read can be noted too.
    do startDirectory = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (startDirectory < 0 && errno == EINTR);
    startDirectoryError = startDirectory < 0 ? errno : 0;
    return currentDirectory();
}

int returnToStartDirectory(const std::string&) {
    // The text alone could lead elsewhere: a removed directory is reported as "/".
    if (startDirectory < 0) return errorCodeFor(startDirectoryError);
    if (fchdir(startDirectory) != 0) return errorCodeFor(errno);
    return 0;
}

int changeDirectory(const std::string& name) {
    if (name.empty()) return 0;
    if (chdir(name.c_str()) != 0) {
        // A missing directory is "path not found", whatever part of it is missing.
        const int code = errorCodeFor(errno, Operation::other, &name);
        return code == fileNotFound ? pathNotFound : code;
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
