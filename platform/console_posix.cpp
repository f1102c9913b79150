// Standard output on POSIX: passed on per statement on a terminal, buffered otherwise.
#include "platform/console.h"

#include <string>
#include <unistd.h>

#include "platform/file.h"

namespace platform {

namespace {

constexpr std::size_t blockSize = 16384;
std::string pending;
int target = STDOUT_FILENO;
int terminal = -1;  // unknown until the first write

}  // namespace

int consoleWrite(std::string_view text) {
    if (terminal < 0) terminal = isatty(target) ? 1 : 0;
    pending.append(text);
    return pending.size() >= blockSize ? consoleFlush() : 0;
}

int consoleEndStatement() { return terminal == 1 ? consoleFlush() : 0; }

int consoleFlush() {
    const int code = writeFile(target, pending.data(), pending.size());
    pending.clear();
    return code;
}

void consoleUseStandardError() {
    target = STDERR_FILENO;
    terminal = -1;
}

void diagnosticWrite(std::string_view line) {
    std::string text(line);
    text += '\n';
    writeFile(STDERR_FILENO, text.data(), text.size());
}

void consoleEndRun() {
    std::string().swap(pending);
    target = STDOUT_FILENO;
    terminal = -1;
}

}  // namespace platform
