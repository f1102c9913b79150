// Files by handle on Windows, named through the wide-character services.
#include "platform/file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/error_code_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/error_codes.h"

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
    // Opened, not truncated, and shared for writing: another run writing this name
    // waits for the lock below instead of being refused, and the file is emptied only
    // once that run has closed it and the lock is ours.
    const HANDLE created = CreateFileW(widen(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return lastErrorCode();
    if (GetFileType(created) == FILE_TYPE_DISK) {
        OVERLAPPED whole{};
        if (!LockFileEx(created, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) || !SetEndOfFile(created)) {
            const int code = lastErrorCode();
            CloseHandle(created);
            return code;
        }
    }
    handle = reinterpret_cast<FileHandle>(created);
    return 0;
}

int createTemporaryFile(FileHandle& handle) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"t2p", 0, name) == 0) return lastErrorCode();
    // GetTempFileName has made the file; it goes when its one handle is closed.
    const HANDLE created = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        const int code = lastErrorCode();
        DeleteFileW(name);
        return code;
    }
    handle = reinterpret_cast<FileHandle>(created);
    return 0;
}

bool isRegularFile(FileHandle handle) { return GetFileType(asHandle(handle)) == FILE_TYPE_DISK; }

bool fileSize(FileHandle handle, std::uint64_t& size) {
    LARGE_INTEGER bytes;
    if (GetFileType(asHandle(handle)) != FILE_TYPE_DISK || !GetFileSizeEx(asHandle(handle), &bytes)) return false;
    size = static_cast<std::uint64_t>(bytes.QuadPart);
    return true;
}

int rewindFile(FileHandle handle) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(asHandle(handle), start, nullptr, FILE_BEGIN) ? 0 : lastErrorCode();
}

int seekFile(FileHandle handle, std::uint64_t offset) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(asHandle(handle), at, nullptr, FILE_BEGIN) ? 0 : lastErrorCode();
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
        if (n == 0) return diskWriteError;  // a short write: the disk is full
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

FileHandle standardInput() { return reinterpret_cast<FileHandle>(GetStdHandle(STD_INPUT_HANDLE)); }
FileHandle standardOutput() { return reinterpret_cast<FileHandle>(GetStdHandle(STD_OUTPUT_HANDLE)); }

NameKind nameKind(const std::string& name) {
    const DWORD attributes = GetFileAttributesW(widen(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return NameKind::missing;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? NameKind::folder : NameKind::regularFile;
}

bool isSpecialName(const std::string& name) { return nameKind(name) == NameKind::other; }

bool namesStandardOutput(const std::string&) { return false; }

std::size_t storedNameLength(const std::string& name) {
    std::size_t length = name.size();
    while (length > 0 && (name[length - 1] == '.' || name[length - 1] == ' ')) --length;
    return length;
}

}  // namespace platform
