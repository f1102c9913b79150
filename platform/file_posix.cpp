// Files by handle on POSIX.
#include "file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "error_code_posix.h"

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
        return 5;
    }
    handle = fd;
    return 0;
}

int createFile(const std::string& name, FileHandle& handle) {
    int fd;
    do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errorCodeFor(errno, Operation::write, &name);
    handle = fd;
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
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(handle), bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errorCodeFor(errno, Operation::write);
        if (n == 0) return 101;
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

}  // namespace platform
