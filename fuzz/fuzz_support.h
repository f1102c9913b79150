// What the fuzz targets share: an input held in an anonymous in-memory file, opened by
// name like any file, and a check that aborts so that libFuzzer records the input.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
// system; here the process lives on, so every descriptor the run opened is closed.
struct OpenedFilesCloser {
    int first = dup(0);
    OpenedFilesCloser() { close(first); }
    ~OpenedFilesCloser() { close_range(static_cast<unsigned>(first), ~0u, 0); }
};

#define FUZZ_CHECK(condition, ...)                                   \
    do {                                                             \
        if (!(condition)) {                                          \
            std::fprintf(stderr, "check failed: %s: ", #condition);  \
            std::fprintf(stderr, __VA_ARGS__);                       \
            std::fprintf(stderr, "\n");                              \
            std::abort();                                            \
        }                                                            \
    } while (0)
