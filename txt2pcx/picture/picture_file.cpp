// The picture file.
#include "picture/picture_file.h"

#include "fatal_error.h"
#include "io/io_result.h"

void checkFileResult(int code) {
    if (code == 0) return;
    ioResult = static_cast<std::uint16_t>(code);
    checkIoResult();
}

PictureFile::~PictureFile() {
    if (handle != platform::noFile) platform::closeFile(handle);
}

void PictureFile::create(const std::string& pictureName, const std::string& textFileName) {
    name = &pictureName;
    textName = &textFileName;
    currentFileName = name;
    checkFileResult(platform::createFile(pictureName, handle));
}

void PictureFile::write(const void* data, std::size_t size) {
    currentFileName = name;
    checkFileResult(platform::writeFile(handle, data, size));
    currentFileName = textName;
}

void PictureFile::close() {
    currentFileName = name;
    const platform::FileHandle closing = handle;
    handle = platform::noFile;
    checkFileResult(platform::closeFile(closing));
}
