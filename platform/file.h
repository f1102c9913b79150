// Files by handle: the services the renderer reads its inputs and writes its image with.
// Every operation returns 0 or the error code the rest of the program reports
// (2 file not found, 3 path not found, 5 access denied, 101 short write, ...).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

using FileHandle = std::intptr_t;
constexpr FileHandle noFile = -1;

int openForReading(const std::string& name, FileHandle& handle);
// Creates the file, or truncates it when it exists.
int createFile(const std::string& name, FileHandle& handle);
// Reads up to size bytes; got is 0 at the end of the file.
int readFile(FileHandle handle, void* buffer, std::size_t size, std::size_t& got);
// Writes all size bytes; a write that stores fewer is 101.
int writeFile(FileHandle handle, const void* data, std::size_t size);
int closeFile(FileHandle handle);

// True when both names exist and are the same file (device and inode).
bool sameFile(const std::string& first, const std::string& second);

}  // namespace platform
