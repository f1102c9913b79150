// Process services on POSIX.
#include "platform/process.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"

namespace platform {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// argv[0] as the shell found it: a name with a '/' is relative to the working
// directory, a bare name was looked up through PATH.
std::string resolveArgv0(const char* argv0) {
    const std::string name = argv0 != nullptr ? argv0 : "";
    if (name.empty() || name.find('/') != std::string::npos) return fullPath(name);
    const char* pathVariable = std::getenv("PATH");
    std::string_view path = pathVariable != nullptr ? pathVariable : "";
    while (true) {
        const auto colon = path.find(':');
        // An empty entry of PATH is the working directory.
        const std::string_view dir = colon == 0 || path.empty() ? std::string_view(".") : path.substr(0, colon);
        const std::string candidate = std::string(dir).append("/").append(name);
        if (isExecutableFile(candidate)) return fullPath(candidate);
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    return fullPath(name);
}

// A part of the picture still being written goes with the run.
extern "C" void onInterrupt(int) {
    removePendingPart();
    _exit(255);
}

// A run ended from outside ends as the signal would have ended it, without its part.
extern "C" void onTermination(int signalNumber) {
    removePendingPart();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace

std::string ownPath(const char* argv0) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n > 0) return std::string(buffer.data(), static_cast<std::size_t>(n));
    // Without /proc: argv[0] as the shell found it, with its links resolved like
    // /proc/self/exe's, so that a program started through a link (bin/txt2pcx) still
    // finds its definition files beside the real file.
    const std::string path = resolveArgv0(argv0);
    if (realpath(path.c_str(), buffer.data()) != nullptr) return buffer.data();
    return path;
}

std::vector<std::string> commandParameters(int argc, char** argv) {
    // The shell has already split the command line: a quoted name with blanks stays
    // one parameter.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void installInterruptHandling() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = onTermination;
    for (const int ending : {SIGTERM, SIGHUP, SIGQUIT}) sigaction(ending, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // A file that reaches the process's size limit (ulimit -f) fails its write with
    // EFBIG, reported as a short write, instead of ending the process without a line.
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
