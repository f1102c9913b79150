// The picture file.
#include "picture/picture_file.h"

#include "fatal_error.h"
#include "io/io_result.h"

// Takes a picture through its life on disk or on standard output, turning each nonzero platform
// code into an error by way of ioResult. A caller runs create, then the writes, then close, and
// each points currentFileName at the picture before the step that may fail. Between steps handle
// tells the destructor whether a part is still open and must be discarded.
void checkFileResult(int code) {
    if (code == 0) return;
    ioResult = static_cast<std::uint16_t>(code);
    checkIoResult();
}

bool isStandardOutputName(const std::string& pictureName) {
    if (pictureName == "-") return true;
    if (pictureName.size() != 5 || pictureName.compare(0, 2, "-.") != 0) return false;
    std::string form = pictureName.substr(2);
    for (char& c : form)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return form == "png" || form == "svg" || form == "pcx";
}

PictureFile::~PictureFile() {
    if (handle != platform::noFile && !standardOutput) platform::discardFile(created);
}

void PictureFile::create(const std::string& pictureName, const std::string& textFileName) {
    name = &pictureName;
    textName = &textFileName;
    currentFileName = name;
    standardOutput = isStandardOutputName(pictureName);
    if (standardOutput) {
        handle = platform::standardOutput();
        return;
    }
    checkFileResult(platform::createFile(pictureName, created));
    handle = created.handle;
}

void PictureFile::write(const void* data, std::size_t size) {
    currentFileName = name;
    checkFileResult(platform::writeFile(handle, data, size));
    currentFileName = textName;
}

void PictureFile::close() {
    currentFileName = name;
    // Cleared before the commit, so that the destructor does not discard created when a failed
    // commit raises its error.
    handle = platform::noFile;
    if (standardOutput) return;
    checkFileResult(platform::commitFile(created));
}
