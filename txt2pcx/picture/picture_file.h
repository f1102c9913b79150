// The picture file as every picture writer keeps it: created, written in blocks and
// closed through the platform layer, each step tested at once. currentFileName names
// the picture during each step; after a write it names the text file again, since the
// steps between writes read the text.
#pragma once
#include <cstddef>
#include <string>

#include "platform/file.h"

struct PictureFile {
    // The driver owns the names.
    const std::string* name = nullptr;
    const std::string* textName = nullptr;
    platform::FileHandle handle = platform::noFile;

    PictureFile() = default;
    // The record owns its file: it is never copied, and a file still open when it goes
    // (a run that ended by a FatalError) is closed then, as the end of a process would
    // close it. The bytes written so far stay on disk.
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile();

    // Creates (or truncates) the file; currentFileName names it afterwards.
    void create(const std::string& pictureName, const std::string& textFileName);
    // Writes all size bytes in one write.
    void write(const void* data, std::size_t size);
    // Closes the file; currentFileName names it afterwards.
    void close();
};

// Turns a platform result into the FatalError of its code, through ioResult like every
// other file operation.
void checkFileResult(int code);
