// Process services on Windows.
#include "platform/process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/command_tail_win32.h"
#include "platform/file.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {

// Runs on a thread of its own when the console delivers Ctrl-C or Ctrl-Break: the run
// ends at once, with nothing more written and without the part of its picture.
BOOL WINAPI onInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    removePendingPart();
    TerminateProcess(GetCurrentProcess(), 255);
    return TRUE;
}

}  // namespace

std::string ownPath(const char* argv0) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return argv0 != nullptr ? argv0 : "";
        if (n < buffer.size()) {
            buffer.resize(n);
            return narrow(buffer);
        }
        buffer.resize(buffer.size() * 2);  // the path was cut: ask again with more room
    }
}

std::vector<std::string> commandParameters(int, char**) { return splitCommandTail(GetCommandLineW()); }

void installInterruptHandling() {
    SetConsoleCtrlHandler(onInterrupt, TRUE);
    // Critical errors are not put to the user: a drive with no medium, or a disk that
    // fails, makes the operation fail with its code (150 and up) and shows no dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace platform
