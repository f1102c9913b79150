// Windows error numbers to the codes the error line reports.
#include "platform/error_code_win32.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

TEST(ErrorCodeFor, WindowsNumbers) {
    struct Case {
        std::uint32_t windowsError;
        int code;
    };
    const Case table[] = {
        // The numbers the message table knows keep their number.
        {ERROR_FILE_NOT_FOUND, 2},
        {ERROR_PATH_NOT_FOUND, 3},
        {ERROR_TOO_MANY_OPEN_FILES, 4},
        {ERROR_ACCESS_DENIED, 5},
        {ERROR_INVALID_HANDLE, 6},
        {ERROR_INVALID_ACCESS, 12},
        {ERROR_INVALID_DRIVE, 15},
        // Their neighbours mean something else on Windows, and have no message here.
        {ERROR_INVALID_FUNCTION, 99},
        {ERROR_ARENA_TRASHED, 99},
        {ERROR_INVALID_DATA, 99},
        {ERROR_CURRENT_DIRECTORY, 99},
        {ERROR_NOT_SAME_DEVICE, 99},
        // Device errors 19 to 31 are the critical errors 0 to 12: 150 + (number - 19).
        {ERROR_NO_MORE_FILES, 99},     // 18, just below
        {ERROR_WRITE_PROTECT, 150},    // 19
        {ERROR_NOT_READY, 152},        // 21
        {ERROR_WRITE_FAULT, 160},      // 29
        {ERROR_GEN_FAILURE, 162},      // 31
        {ERROR_SHARING_VIOLATION, 5},  // 32, just above: a file held open elsewhere
        {ERROR_LOCK_VIOLATION, 5},
        {ERROR_HANDLE_DISK_FULL, 101},
        {ERROR_DISK_FULL, 101},
        {ERROR_INVALID_NAME, 3},
        {ERROR_BAD_PATHNAME, 3},
        {ERROR_DIRECTORY, 3},
        {ERROR_NOT_ENOUGH_MEMORY, 203},
        {ERROR_OUTOFMEMORY, 203},
        // Anything else: no message of its own, and below 200 so the line names the file.
        {ERROR_SUCCESS, 99},
        {ERROR_FILE_EXISTS, 99},
        {1234, 99},
        {0xFFFFFFFFu, 99},
    };
    for (const auto& [windowsError, code] : table)
        EXPECT_EQ(platform::errorCodeFor(windowsError), code) << "Windows error " << windowsError;
}

TEST(LastErrorCode, TakesTheThreadsLastError) {
    SetLastError(ERROR_WRITE_PROTECT);
    EXPECT_EQ(platform::lastErrorCode(), 150);
    SetLastError(ERROR_DISK_FULL);
    EXPECT_EQ(platform::lastErrorCode(), 101);
}

}  // namespace
