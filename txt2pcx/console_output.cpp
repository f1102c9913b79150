// Lines on standard output.
#include "console_output.h"

#include "platform/console.h"
#include "fatal_error.h"

namespace {

void check(int code) {
    if (code != 0) raiseFatalError(code);
}

}  // namespace

// A failed step raises the error at once, so the steps after it, line end and end of statement,
// are not tried.
void writeLine(std::string_view text) {
    check(platform::consoleWrite(text));
    check(platform::consoleWrite("\r\n"));
    check(platform::consoleEndStatement());
}

void flushOutput() { check(platform::consoleFlush()); }
