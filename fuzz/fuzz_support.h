// What the fuzz targets share: an input held in an anonymous in-memory file, opened by
// name like any file, a check that aborts so that libFuzzer records the input, and a
// check that an input leaves no descriptor open.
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

#define FUZZ_CHECK(condition, ...)                                  \
    do {                                                            \
        if (!(condition)) {                                         \
            std::fprintf(stderr, "check failed: %s: ", #condition); \
            std::fprintf(stderr, __VA_ARGS__);                      \
            std::fprintf(stderr, "\n");                             \
            std::abort();                                           \
        }                                                           \
    } while (0)

// The descriptors open when an input starts. Every run gives back what it opened,
// however it ends, so the same ones are open when the input is done (libFuzzer's own,
// such as its symbolizer's pipes, come and go only between inputs).
struct DescriptorsKept {
    std::set<int> before = openDescriptors();
    ~DescriptorsKept() { FUZZ_CHECK(openDescriptors() == before, "the input left a descriptor open"); }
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
