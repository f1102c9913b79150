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

// A picture written whole or not at all. A regular file (or a new name) is written to a
// part beside it, hidden and uniquely named, which replaces the file only once it is
// complete (commitFile): a failed run leaves the old file as it was, and of runs that
// write one name at the same time the last one's whole file stays. A name that is a
// symbolic link replaces the file it points to. A file that is not a regular disk file
// (a device, a FIFO) and a name for what standard output is are written directly.
struct NewFile {
    FileHandle handle = noFile;
    std::string target;            // the file the part replaces; empty when written directly
    std::string partName;          // the part's name; empty while the part has none
    unsigned long attributes = 0;  // Windows: the picture's attributes, given at the rename
};
int createFile(const std::string& name, NewFile& file);
// Closes the file and puts the part in place of the target.
int commitFile(NewFile& file);
// Closes the file and removes the part, reporting nothing; the target stays as it was.
void discardFile(NewFile& file);
// Removes a part that a run still holds when the process is ended by a signal or by
// Ctrl-C. Safe in a signal handler.
void removePendingPart();

// An unnamed file in the temporary folder (temporaryFolder), open for writing and
// reading; it goes when it is closed.
int createTemporaryFile(FileHandle& handle);
// Where temporary files go: TMPDIR (POSIX) or the folder GetTempPathW gives (Windows),
// else the system's temporary folder.
std::string temporaryFolder();
// True for a regular disk file, which can be opened again by name and read again; false
// for a pipe, a FIFO, a character device or a socket, which give their bytes once.
bool isRegularFile(FileHandle handle);
// Moves back to the first byte of the file.
int rewindFile(FileHandle handle);
// Moves to the byte offset of the file (from its first byte).
int seekFile(FileHandle handle, std::uint64_t offset);
// The size in bytes of an open regular file; false when it cannot be told.
bool fileSize(FileHandle handle, std::uint64_t& size);
// What tells one version of an open regular file from another: its size and the time
// it was last written. Both zero where that cannot be told (a pipe's copy).
struct FileVersion {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds, or the platform's own unit
    bool operator==(const FileVersion&) const = default;
};
FileVersion fileVersion(FileHandle handle);
// Reads up to size bytes; got is 0 at the end of the file.
int readFile(FileHandle handle, void* buffer, std::size_t size, std::size_t& got);
// Writes all size bytes; a write that stores fewer, or that fails after storing part of
// them (a full disk, a file-size limit), is 101.
int writeFile(FileHandle handle, const void* data, std::size_t size);
int closeFile(FileHandle handle);

// The process's standard input and output, as handles the operations above take. They
// are never closed by the program.
FileHandle standardInput();
FileHandle standardOutput();

// What a name stands for, following links.
enum class NameKind { missing, regularFile, folder, other };
NameKind nameKind(const std::string& name);
// True for a name the program takes as given, with no extension added: one that exists and
// is no regular file or folder (a device, a FIFO, a socket), and on POSIX every name under
// /dev/, whatever it leads to (/dev/stdin is a regular file when standard input is
// redirected from one).
bool isSpecialName(const std::string& name);
// True when the name is the file that standard output is (POSIX: /dev/stdout, or the
// terminal or pipe it leads to); false where that cannot be told.
bool namesStandardOutput(const std::string& name);

// True when both names exist and are the same file (device and inode).
bool sameFile(const std::string& first, const std::string& second);

// How much of name the file system keeps as the file's name: on Windows the dots and
// blanks that end a name are dropped ("plan.png." creates plan.png), elsewhere every
// byte counts.
std::size_t storedNameLength(const std::string& name);

}  // namespace platform
