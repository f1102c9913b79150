// The picture file as every picture writer keeps it: created, written in blocks and
// closed through the platform layer, each step tested at once. A picture on disk is
// written to a part beside it that replaces it only when it is closed (platform/file.h):
// a run that fails leaves the old picture as it was. currentFileName names
// the picture during each step; after a write it names the text file again, since the
// steps between writes read the text.
#pragma once
#include <cstddef>
#include <string>

#include "platform/file.h"

// The names of a picture on standard output: "-", which is PCX, and "-.png", "-.svg" and
// "-.pcx" in any case.
bool isStandardOutputName(const std::string& pictureName);

struct PictureFile {
    // The driver owns the names.
    const std::string* name = nullptr;
    const std::string* textName = nullptr;
    platform::FileHandle handle = platform::noFile;
    platform::NewFile created;    // the part (or the file written directly) behind handle
    bool standardOutput = false;  // written to standard output, which stays open

    PictureFile() = default;
    // The record owns its file: it is never copied, and a file still open when it goes
    // (a run that ended by a FatalError) is closed then and its part removed, so the old
    // picture stays; standard output stays open, and a device or FIFO keeps the bytes
    // written so far.
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile();

    // Creates the part (or opens a device or FIFO), or takes standard output for its
    // names; currentFileName names it afterwards.
    void create(const std::string& pictureName, const std::string& textFileName);
    // Writes all size bytes in one write.
    void write(const void* data, std::size_t size);
    // Closes the file and puts the part in the picture's place; currentFileName names it
    // afterwards.
    void close();
};

// Turns a platform result into the FatalError of its code, through ioResult like every
// other file operation.
void checkFileResult(int code);
