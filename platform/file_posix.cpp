// Files by handle on POSIX.
#include "platform/file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The named part a run holds, for removePendingPart: set while the part has a name, so
// that a signal between its naming and its rename removes it. Empty otherwise.
char pendingPart[PATH_MAX + 64] = "";

void notePendingPart(const std::string& name) {
    if (name.size() < sizeof pendingPart) std::memcpy(pendingPart, name.c_str(), name.size() + 1);
}

void forgetPendingPart() { pendingPart[0] = '\0'; }

std::string folderOf(const std::string& name) {
    const auto slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string baseOf(const std::string& name) {
    const auto slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The file a name stands for once its symbolic links are followed: the link's target,
// itself perhaps missing (then it is created, as opening the link would create it).
int followLinks(const std::string& name, std::string& target) {
    target = name;
    for (int links = 0;; ++links) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        if (links == 40) return ELOOP;
        std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(target.c_str(), buffer.data(), buffer.size());
        if (n < 0) return errno;
        const std::string link(buffer.data(), static_cast<std::size_t>(n));
        target = link.front() == '/' ? link : folderOf(target) + "/" + link;
    }
}

// A part's name beside the target: hidden (a leading '.'), never the picture's own
// ending, and unique by the process and a count.
std::string partNameFor(const std::string& target, unsigned attempt) {
    static unsigned count = 0;
    char tail[64];
    std::snprintf(tail, sizeof tail, ".txt2pcx-%ld-%u-%u", static_cast<long>(getpid()), count++, attempt);
    return folderOf(target) + "/." + baseOf(target) + tail;
}

mode_t creationMask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

int openDirectly(const std::string& name, NewFile& file) {
    int fd;
    do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errorCodeFor(errno, Operation::write, &name);
    // What standard output is, redirected to a file: written from its start.
    if (isRegular(fd) && ftruncate(fd, 0) != 0) {
        const int failure = errno;
        ::close(fd);
        return errorCodeFor(failure, Operation::write);
    }
    file.handle = fd;
    file.target.clear();
    file.partName.clear();
    return 0;
}

}  // namespace

int createFile(const std::string& name, NewFile& file) {
    file = NewFile{};
    // Standard output's own names (/dev/stdout, /proc/self/fd/1) and every other alias of
    // an open file are written where they lead, not replaced: the file behind them stays
    // the one the shell opened.
    struct stat info;
    const bool exists = stat(name.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return openDirectly(name, file);
    if (name.compare(0, 5, "/dev/") == 0 || name.compare(0, 6, "/proc/") == 0 || namesStandardOutput(name))
        return openDirectly(name, file);

    std::string target;
    if (const int failure = followLinks(name, target); failure != 0)
        return errorCodeFor(failure, Operation::write, &name);
    // A file the run could not open for writing is refused as before, though a new
    // file could replace it.
    if (exists && access(target.c_str(), W_OK) != 0) return errorCodeFor(errno, Operation::write, &name);
    const std::string folder = folderOf(target);
    // An unnamed part first: it has no name to leave behind, even when the process is
    // killed. A new picture has the permissions of any new file (the umask applies to
    // the unnamed file as to a created one).
    int fd;
    do fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    // A file system that takes the flag for a plain open of the folder (the page's
    // in-memory one) gives no regular file.
    if (fd >= 0 && !isRegular(fd)) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        // A file system without unnamed files: a hidden, uniquely named part. Where the
        // folder takes no file at all this fails as creating the picture itself would
        // (an unnamed file in a removed folder is EPERM, a new name there ENOENT).
        std::string part = folder + "/." + baseOf(target) + ".txt2pcx-XXXXXX";
        fd = mkostemp(part.data(), O_CLOEXEC);
        if (fd >= 0) {
            file.partName = part;
            notePendingPart(part);
        }
    }
    if (fd < 0) return errorCodeFor(errno, Operation::write, &name);
    // The old picture's permissions stay. A named part was made for its owner alone:
    // a new picture gets those of any new file, at least readable and writable by its
    // owner (the page's file system reports a umask of 0777).
    if (exists)
        fchmod(fd, info.st_mode & 0777);
    else if (!file.partName.empty())
        fchmod(fd, (0666 & ~creationMask()) | 0600);
    file.handle = fd;
    file.target = target;
    return 0;
}

int commitFile(NewFile& file) {
    const int fd = static_cast<int>(file.handle);
    file.handle = noFile;
    if (file.target.empty()) {
        if (::close(fd) != 0 && errno != EINTR) return errorCodeFor(errno, Operation::write);
        return 0;
    }
    int failure = 0;
    if (file.partName.empty()) {
        // The unnamed part gets a name of its own beside the target, then takes the
        // target's place: linkat cannot replace a file, rename can.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string part = partNameFor(file.target, attempt);
            notePendingPart(part);
            int result = linkat(AT_FDCWD, self, AT_FDCWD, part.c_str(), AT_SYMLINK_FOLLOW);
            if (result != 0 && errno == ENOENT) result = linkat(fd, "", AT_FDCWD, part.c_str(), AT_EMPTY_PATH);
            if (result == 0) {
                file.partName = part;
                break;
            }
            forgetPendingPart();
            if (errno != EEXIST) {
                failure = errno;
                break;
            }
        }
        if (failure == 0 && file.partName.empty()) failure = EEXIST;
    }
    if (::close(fd) != 0 && errno != EINTR && failure == 0) failure = errno;
    if (failure == 0 && std::rename(file.partName.c_str(), file.target.c_str()) != 0) failure = errno;
    if (failure != 0) {
        if (!file.partName.empty()) unlink(file.partName.c_str());
        forgetPendingPart();
        file = NewFile{};
        return errorCodeFor(failure, Operation::write);
    }
    forgetPendingPart();
    file = NewFile{};
    return 0;
}

void discardFile(NewFile& file) {
    if (file.handle != noFile) ::close(static_cast<int>(file.handle));
    if (!file.partName.empty()) unlink(file.partName.c_str());
    forgetPendingPart();
    file = NewFile{};
}

void removePendingPart() {
    if (pendingPart[0] != '\0') unlink(pendingPart);
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    if (folder != nullptr && folder[0] != '\0') return folder;
    return P_tmpdir;
}

int createTemporaryFile(FileHandle& handle) {
    const std::string folder = temporaryFolder();
    int fd;
    do fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = folder + "/txt2pcx-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) unlink(name.c_str());
    }
    if (fd < 0) return errorCodeFor(errno, Operation::write, &folder);
    handle = fd;
    return 0;
}

bool isRegularFile(FileHandle handle) { return isRegular(static_cast<int>(handle)); }

FileVersion fileVersion(FileHandle handle) {
    struct stat info;
    if (fstat(static_cast<int>(handle), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return {static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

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
