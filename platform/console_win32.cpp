// Standard output on Windows: passed on per statement when it is a character device,
// buffered otherwise. A console is written in wide characters, so that names with
// letters outside ASCII show as they were typed; a file or pipe gets the bytes.
#include "platform/console.h"

#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/error_code_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/error_codes.h"

namespace platform {

namespace {

constexpr std::size_t blockSize = 16384;
std::string pending;
enum class Kind { unknown, console, device, other };
Kind kind = Kind::unknown;

Kind kindOf(HANDLE out) {
    DWORD mode;
    if (GetConsoleMode(out, &mode)) return Kind::console;
    return GetFileType(out) == FILE_TYPE_CHAR ? Kind::device : Kind::other;
}

DWORD target = STD_OUTPUT_HANDLE;

int writeTo(HANDLE out, Kind outKind, const std::string& text) {
    if (outKind == Kind::console) {
        const std::wstring wide = widen(text);
        DWORD n = 0;
        if (!WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &n, nullptr)) return lastErrorCode();
        return n == wide.size() ? 0 : diskWriteError;
    }
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        DWORD n = 0;
        if (!WriteFile(out, data, static_cast<DWORD>(size), &n, nullptr)) return lastErrorCode();
        if (n == 0) return diskWriteError;
        data += n;
        size -= n;
    }
    return 0;
}

int writeOut(const std::string& text) { return writeTo(GetStdHandle(target), kind, text); }

}  // namespace

int consoleWrite(std::string_view text) {
    if (kind == Kind::unknown) kind = kindOf(GetStdHandle(target));
    pending.append(text);
    return pending.size() >= blockSize ? consoleFlush() : 0;
}

int consoleEndStatement() { return kind == Kind::console || kind == Kind::device ? consoleFlush() : 0; }

int consoleFlush() {
    if (pending.empty()) return 0;
    const int code = writeOut(pending);
    pending.clear();
    return code;
}

void consoleEndRun() {
    std::string().swap(pending);
    target = STD_OUTPUT_HANDLE;
    kind = Kind::unknown;
}

void consoleUseStandardError() {
    target = STD_ERROR_HANDLE;
    kind = Kind::unknown;
}

void diagnosticWrite(std::string_view line) {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    writeTo(err, kindOf(err), std::string(line) + "\r\n");
}

}  // namespace platform
