// Files by handle on POSIX.
#include "platform/file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_code_posix.h"
#include "platform/error_codes.h"

namespace platform {

int openForReading(const std::string& name, FileHandle& handle) {
    int fd;
    do fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errorCodeFor(errno, Operation::other, &name);
    // A directory opens read-only on POSIX; reading it would fail later with EISDIR.
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return fileAccessDenied;
    }
    handle = fd;
    return 0;
}

namespace {

bool isRegular(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// A file system that keeps no locks (ENOLCK, EOPNOTSUPP) writes unlocked, as every run
// did before there were locks.
int lockExclusively(int fd) {
    int result;
    do result = flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    return 0;
}

}  // namespace

int createFile(const std::string& name, FileHandle& handle) {
    // Not truncated when opened: another run may be writing this name, and the file
    // is emptied only once that run has closed it and the lock is ours.
    int fd;
    do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errorCodeFor(errno, Operation::write, &name);
    if (isRegular(fd)) {
        int failure = lockExclusively(fd);
        if (failure == 0 && ftruncate(fd, 0) != 0) failure = errno;
        if (failure != 0) {
            ::close(fd);
            return errorCodeFor(failure, Operation::write);
        }
    }
    handle = fd;
    return 0;
}

int createTemporaryFile(FileHandle& handle) {
    int fd;
    do fd = ::open(P_tmpdir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, unlinked at once.
        char name[] = P_tmpdir "/txt2pcx-XXXXXX";
        fd = mkostemp(name, O_CLOEXEC);
        if (fd >= 0) unlink(name);
    }
    if (fd < 0) return errorCodeFor(errno, Operation::write);
    handle = fd;
    return 0;
}

bool isRegularFile(FileHandle handle) { return isRegular(static_cast<int>(handle)); }

bool fileSize(FileHandle handle, std::uint64_t& size) {
    struct stat info;
    if (fstat(static_cast<int>(handle), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

int rewindFile(FileHandle handle) {
    if (lseek(static_cast<int>(handle), 0, SEEK_SET) != 0) return errorCodeFor(errno, Operation::read);
    return 0;
}

int seekFile(FileHandle handle, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        lseek(static_cast<int>(handle), static_cast<off_t>(offset), SEEK_SET) < 0)
        return errorCodeFor(errno, Operation::read);
    return 0;
}

int readFile(FileHandle handle, void* buffer, std::size_t size, std::size_t& got) {
    ssize_t n;
    do n = ::read(static_cast<int>(handle), buffer, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        got = 0;
        return errorCodeFor(errno, Operation::read);
    }
    got = static_cast<std::size_t>(n);
    return 0;
}

int writeFile(FileHandle handle, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    bool stored = false;
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(handle), bytes, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that stored part of its bytes and then fails is a short write: the
        // disk filled, or the file reached the process's size limit (EFBIG).
        if (n < 0) return stored ? diskWriteError : errorCodeFor(errno, Operation::write);
        if (n == 0) return diskWriteError;
        stored = true;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int closeFile(FileHandle handle) {
    if (::close(static_cast<int>(handle)) != 0 && errno != EINTR) return errorCodeFor(errno, Operation::write);
    return 0;
}

bool sameFile(const std::string& first, const std::string& second) {
    struct stat a, b;
    if (stat(first.c_str(), &a) != 0 || stat(second.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::size_t storedNameLength(const std::string& name) { return name.size(); }

FileHandle standardInput() { return STDIN_FILENO; }
FileHandle standardOutput() { return STDOUT_FILENO; }

NameKind nameKind(const std::string& name) {
    struct stat info;
    if (stat(name.c_str(), &info) != 0) return NameKind::missing;
    if (S_ISREG(info.st_mode)) return NameKind::regularFile;
    return S_ISDIR(info.st_mode) ? NameKind::folder : NameKind::other;
}

bool isSpecialName(const std::string& name) {
    return name.compare(0, 5, "/dev/") == 0 || nameKind(name) == NameKind::other;
}

bool namesStandardOutput(const std::string& name) {
    struct stat named, out;
    if (stat(name.c_str(), &named) != 0 || fstat(STDOUT_FILENO, &out) != 0) return false;
    return named.st_dev == out.st_dev && named.st_ino == out.st_ino && named.st_rdev == out.st_rdev;
}

}  // namespace platform
