// Standard output on POSIX: passed on per statement on a terminal, buffered otherwise.
#include "console.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "error_code_posix.h"

namespace platform {

namespace {

constexpr std::size_t blockSize = 16384;
std::string pending;
int terminal = -1;  // unknown until the first write

int writeOut(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errorCodeFor(errno, Operation::write);
        if (n == 0) return 101;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

int consoleWrite(std::string_view text) {
    if (terminal < 0) terminal = isatty(STDOUT_FILENO) ? 1 : 0;
    pending.append(text);
    return pending.size() >= blockSize ? consoleFlush() : 0;
}

int consoleEndStatement() { return terminal == 1 ? consoleFlush() : 0; }

int consoleFlush() {
    const int code = writeOut(pending.data(), pending.size());
    pending.clear();
    return code;
}

}  // namespace platform
