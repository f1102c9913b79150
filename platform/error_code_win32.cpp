// Windows error numbers to the error codes the programs report. The numbers that the
// message table knows keep their meaning; device errors are critical errors.
#include "platform/error_code_win32.h"

#include "platform/error_codes.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

int errorCodeFor(std::uint32_t windowsError) {
    switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:       // 2
    case ERROR_PATH_NOT_FOUND:       // 3
    case ERROR_TOO_MANY_OPEN_FILES:  // 4
    case ERROR_ACCESS_DENIED:        // 5
    case ERROR_INVALID_HANDLE:       // 6
    case ERROR_INVALID_ACCESS:       // 12
    case ERROR_INVALID_DRIVE:        // 15
        return static_cast<int>(windowsError);
    // A file held open by another program (a viewer showing the picture) is denied.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return fileAccessDenied;
    // A name the file system cannot hold, or a file where a directory was named.
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return pathNotFound;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return outOfMemory;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskWriteError;
    // A pipe whose reader has gone, and a name longer than the file system takes.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return pipeClosed;
    case ERROR_FILENAME_EXCED_RANGE: return nameTooLong;
    default:
        // ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31) are the critical errors
        // 0 to 12: write-protected disk, unknown unit, drive not ready, ...
        if (windowsError >= ERROR_WRITE_PROTECT && windowsError <= ERROR_GEN_FAILURE)
            return firstCriticalError + static_cast<int>(windowsError - ERROR_WRITE_PROTECT);
        return unknownPlatformError;
    }
}

int lastErrorCode() { return errorCodeFor(GetLastError()); }

}  // namespace platform
