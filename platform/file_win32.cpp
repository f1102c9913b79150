// Files by handle on Windows, named through the wide-character services.
#include "file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "error_code_win32.h"
#include "wide_text_win32.h"

namespace platform {

namespace {

HANDLE asHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Reads never end on a 32-bit count: a larger block is read in parts by the caller.
constexpr std::size_t largestTransfer = 1u << 30;

}  // namespace

int openForReading(const std::string& name, FileHandle& handle) {
    // A directory is refused with 5 (it cannot be opened without backup semantics).
    const HANDLE opened = CreateFileW(widen(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return lastErrorCode();
    handle = reinterpret_cast<FileHandle>(opened);
    return 0;
}

int createFile(const std::string& name, FileHandle& handle) {
    const HANDLE created = CreateFileW(widen(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return lastErrorCode();
    handle = reinterpret_cast<FileHandle>(created);
    return 0;
}

int readFile(FileHandle handle, void* buffer, std::size_t size, std::size_t& got) {
    DWORD n = 0;
    const DWORD asked = static_cast<DWORD>(size < largestTransfer ? size : largestTransfer);
    if (!ReadFile(asHandle(handle), buffer, asked, &n, nullptr)) {
        const DWORD error = GetLastError();
        got = 0;
        // The writer of a pipe has closed it: that is the end of the file.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
        return errorCodeFor(error);
    }
    got = n;
    return 0;
}

int writeFile(FileHandle handle, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD asked = static_cast<DWORD>(size < largestTransfer ? size : largestTransfer);
        DWORD n = 0;
        if (!WriteFile(asHandle(handle), bytes, asked, &n, nullptr)) return lastErrorCode();
        if (n == 0) return 101;  // a short write: the disk is full
        bytes += n;
        size -= n;
    }
    return 0;
}

int closeFile(FileHandle handle) { return CloseHandle(asHandle(handle)) ? 0 : lastErrorCode(); }

namespace {

bool identify(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE file =
        CreateFileW(widen(name).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

}  // namespace

bool sameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION a, b;
    if (!identify(first, a) || !identify(second, b)) return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace platform
