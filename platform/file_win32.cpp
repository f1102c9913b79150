// Files by handle on Windows, named through the wide-character services.
#include "platform/file.h"

#include <cstdlib>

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

namespace {

// The part a run holds, for removePendingPart (the console's handler thread): set while
// the part exists. Empty otherwise.
wchar_t pendingPart[32768] = L"";

void notePendingPart(const std::wstring& name) {
    if (name.size() < sizeof pendingPart / sizeof pendingPart[0]) {
        name.copy(pendingPart, name.size());
        pendingPart[name.size()] = L'\0';
    }
}

void forgetPendingPart() { pendingPart[0] = L'\0'; }

std::size_t folderEnd(const std::wstring& name) {
    const auto separator = name.find_last_of(L"\\/");
    if (separator != std::wstring::npos) return separator + 1;
    // "X:name" is name in drive X's current directory.
    return name.size() >= 2 && name[1] == L':' ? 2 : 0;
}

// A part's name beside the target: hidden by its attribute and its leading '.', never
// the picture's own ending, and unique by the process and a count.
std::wstring partNameFor(const std::wstring& target) {
    static unsigned count = 0;
    const std::size_t end = folderEnd(target);
    return target.substr(0, end) + L"." + target.substr(end) + L".txt2pcx-" + std::to_wstring(GetCurrentProcessId()) +
           L"-" + std::to_wstring(count++);
}

// After a refusal of the picture's name that another run may cause for a moment (it
// holds the name open to look at it, or moves its own picture over it): true, after a
// pause, while a few more attempts are left. A viewer that holds the picture and shares
// nothing still ends the run with 5, after the last one.
bool replacedMeanwhile(int attempt) {
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt >= 50) return false;
    Sleep(10);
    SetLastError(error);
    return true;
}

}  // namespace

int createFile(const std::string& name, NewFile& file) {
    file = NewFile{};
    const std::wstring wideName = widen(name);
    // The name opened as it is, for writing and not truncated: a file the run could not
    // write (read-only, held by a viewer that shares no writing) is refused as before,
    // a device or pipe (NUL, CON, \\.\pipe\...) is written directly, and a disk file
    // is told where it really is (a link's target).
    std::wstring target = wideName;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    // Shared for deletion: another run may move its picture over this one meanwhile.
    HANDLE existing = INVALID_HANDLE_VALUE;
    for (int attempt = 0; existing == INVALID_HANDLE_VALUE; ++attempt) {
        existing = CreateFileW(wideName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (existing != INVALID_HANDLE_VALUE || !replacedMeanwhile(attempt)) break;
    }
    if (existing == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return lastErrorCode();
    } else {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            file.handle = reinterpret_cast<FileHandle>(existing);
            return 0;
        }
        std::wstring path(32768, L'\0');
        const DWORD length = GetFinalPathNameByHandleW(existing, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length > 0 && length < path.size()) target.assign(path.data(), length);
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(existing, &info)) attributes = info.dwFileAttributes & ~FILE_ATTRIBUTE_ARCHIVE;
        CloseHandle(existing);
    }
    const std::wstring part = partNameFor(target);
    notePendingPart(part);
    // Shared for deletion, so that Ctrl-C's handler can remove it while it is open.
    const HANDLE created = CreateFileW(part.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        forgetPendingPart();
        return lastErrorCode();
    }
    file.handle = reinterpret_cast<FileHandle>(created);
    file.target = narrow(target);
    file.partName = narrow(part);
    // The picture keeps the old file's attributes (or has those of any new file) once
    // the part has replaced it.
    file.attributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return 0;
}

int commitFile(NewFile& file) {
    const HANDLE handle = asHandle(file.handle);
    file.handle = noFile;
    if (file.partName.empty()) {
        const int code = CloseHandle(handle) ? 0 : lastErrorCode();
        file = NewFile{};
        return code;
    }
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = file.attributes;
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    const std::wstring part = widen(file.partName);
    int code = CloseHandle(handle) ? 0 : lastErrorCode();
    if (code == 0) {
        const std::wstring target = widen(file.target);
        for (int attempt = 0; !MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING); ++attempt) {
            if (replacedMeanwhile(attempt)) continue;
            code = lastErrorCode();
            break;
        }
    }
    if (code != 0) DeleteFileW(part.c_str());
    forgetPendingPart();
    file = NewFile{};
    return code;
}

void discardFile(NewFile& file) {
    if (file.handle != noFile) CloseHandle(asHandle(file.handle));
    if (!file.partName.empty()) DeleteFileW(widen(file.partName).c_str());
    forgetPendingPart();
    file = NewFile{};
}

void removePendingPart() {
    if (pendingPart[0] != L'\0') DeleteFileW(pendingPart);
}

std::string temporaryFolder() {
    const wchar_t* const variable = _wgetenv(L"TMPDIR");
    if (variable != nullptr && variable[0] != L'\0') return narrow(variable);
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return ".";
    // Without its closing '\', as the error line names a folder.
    std::wstring text(folder, length);
    if (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    return narrow(text);
}

int createTemporaryFile(FileHandle& handle) {
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(widen(temporaryFolder()).c_str(), L"t2p", 0, name) == 0) return lastErrorCode();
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

FileVersion fileVersion(FileHandle handle) {
    LARGE_INTEGER bytes;
    FILETIME written;
    if (GetFileType(asHandle(handle)) != FILE_TYPE_DISK || !GetFileSizeEx(asHandle(handle), &bytes) ||
        !GetFileTime(asHandle(handle), nullptr, nullptr, &written))
        return {};
    return {
        static_cast<std::uint64_t>(bytes.QuadPart),
        static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime)};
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
