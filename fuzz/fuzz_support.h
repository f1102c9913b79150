// What the fuzz targets share: an input held in an anonymous in-memory file, opened by
// name like any file, and a check that aborts so that libFuzzer records the input.
#pragma once
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

// An in-memory file holding the given bytes; its name opens it afresh at offset 0.
struct MemoryFile {
    int fd = -1;
    std::string name;

    MemoryFile(const std::uint8_t* data, std::size_t size) {
        fd = memfd_create("fuzz-input", 0);
        if (fd < 0) std::abort();
        for (std::size_t done = 0; done < size;) {
            const ssize_t put = write(fd, data + done, size - done);
            if (put <= 0) std::abort();
            done += static_cast<std::size_t>(put);
        }
        name = "/proc/self/fd/" + std::to_string(fd);
    }
    ~MemoryFile() { close(fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
};

// A fatal error ends the program, which leaves closing its files to the operating
// system; here the process lives on, so the descriptors the run opened are closed
// (only those: libFuzzer may hold others, such as its symbolizer's pipes).
struct OpenedFilesCloser {
    std::set<int> before = openDescriptors();
    ~OpenedFilesCloser() {
        for (int fd : openDescriptors())
            if (before.count(fd) == 0) close(fd);
    }
    static std::set<int> openDescriptors() {
        std::set<int> result;
        DIR* dir = opendir("/proc/self/fd");
        if (dir == nullptr) std::abort();
        const int own = dirfd(dir);
        while (const dirent* entry = readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd != own) result.insert(fd);
        }
        closedir(dir);
        return result;
    }
};

#define FUZZ_CHECK(condition, ...)                                  \
    do {                                                            \
        if (!(condition)) {                                         \
            std::fprintf(stderr, "check failed: %s: ", #condition); \
            std::fprintf(stderr, __VA_ARGS__);                      \
            std::fprintf(stderr, "\n");                             \
            std::abort();                                           \
        }                                                           \
    } while (0)
