// The working directory on Windows, with the rules of a system that has drives: every
// drive keeps its own current directory, and a name that begins with a drive letter
// selects that drive first.
//
// Windows itself keeps one current directory for the process; the directory of each
// other drive lives in the environment variable "=X:", as the command shell keeps it.
// Every change notes the directory it leaves there, so that selecting a drive again
// returns to where that drive was.
#include "platform/directory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/error_code_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/error_codes.h"

namespace platform {

const std::string_view directorySeparators = "\\/";
const bool slashBeginsAbsolutePath = false;

namespace {

// The text of a service that, given too small a buffer, returns the size it needs
// (counting the final NUL), and otherwise the length it wrote; empty when it fails.
template <class Service>
std::wstring askWithRoom(Service service) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = service(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0) return {};
        const bool fits = n < buffer.size();
        buffer.resize(n);
        if (fits) return buffer;
    }
}

std::wstring currentDirectoryWide() { return askWithRoom(GetCurrentDirectoryW); }

wchar_t upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool hasDrive(std::wstring_view path) { return path.size() >= 2 && path[1] == L':'; }

// The environment variable that holds a drive's current directory: "=X:".
std::wstring driveVariable(wchar_t letter) { return std::wstring{L'=', upper(letter), L':'}; }

// Notes the working directory as its drive's current directory.
void noteDriveDirectory() {
    const std::wstring dir = currentDirectoryWide();
    if (hasDrive(dir)) SetEnvironmentVariableW(driveVariable(dir[0]).c_str(), dir.c_str());
}

std::wstring noteOfDrive(wchar_t letter) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(driveVariable(letter).c_str(), buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::wstring(buffer, n);
}

// Makes the drive current, at its own current directory. 15 when there is no such
// drive, or when it does not report as the current drive afterwards.
int selectDrive(wchar_t letter) {
    letter = upper(letter);
    if (letter < L'A' || letter > L'Z') return invalidDriveNumber;
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    // Windows reports a missing drive as a missing path; test the drive itself.
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return invalidDriveNumber;
    noteDriveDirectory();
    const std::wstring noted = noteOfDrive(letter);
    const bool sameDrive = hasDrive(noted) && upper(noted[0]) == letter;
    // A noted directory that has gone since leaves the drive at its root. Windows cannot
    // select a drive without going to a directory on it: a drive with no medium fails
    // with its device error (152, drive not ready), which says more than 15.
    if (!(sameDrive && SetCurrentDirectoryW(noted.c_str())) && !SetCurrentDirectoryW(root)) {
        const int code = lastErrorCode();
        return code >= firstCriticalError && code <= lastCriticalError ? code : invalidDriveNumber;
    }
    const std::wstring now = currentDirectoryWide();
    return hasDrive(now) && upper(now[0]) == letter ? 0 : invalidDriveNumber;
}

}  // namespace

std::string currentDirectory() {
    std::wstring dir = currentDirectoryWide();
    if (hasDrive(dir)) {
        dir[0] = upper(dir[0]);
        // No trailing '\' except at the root of a drive.
        if (dir.size() > 3 && dir.back() == L'\\') dir.pop_back();
    }
    return narrow(dir);
}

std::string noteStartDirectory() { return currentDirectory(); }

int returnToStartDirectory(const std::string& startDir) { return changeDirectory(startDir); }

void forgetStartDirectory() {}

int changeDirectory(const std::string& name) {
    if (name.empty()) return 0;
    const std::wstring wide = widen(name);
    if (hasDrive(wide)) {
        if (const int code = selectDrive(wide[0])) return code;
        if (wide.size() == 2) return 0;  // the drive's own current directory stays
    } else {
        noteDriveDirectory();  // selecting a drive has noted the one it left
    }
    if (!SetCurrentDirectoryW(wide.c_str())) {
        // A directory change that cannot find its target is "path not found".
        const int code = lastErrorCode();
        return code == fileNotFound ? pathNotFound : code;
    }
    noteDriveDirectory();
    return 0;
}

std::string fullPath(const std::string& name) {
    const std::wstring wide = widen(name);
    const std::wstring full =
        askWithRoom([&](DWORD size, wchar_t* buffer) { return GetFullPathNameW(wide.c_str(), size, buffer, nullptr); });
    return full.empty() ? name : narrow(full);
}

}  // namespace platform
