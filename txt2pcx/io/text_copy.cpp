// A text that can be read only once, copied into an unnamed temporary file.
#include "io/text_copy.h"

#include "fatal_error.h"
#include "platform/file.h"
#include "io/text_reader.h"

void copyUnlessRegular(TextReader& reader) {
    if (!reader.isOpen || reader.isCopy || (!reader.fromStandardInput && platform::isRegularFile(reader.handle)))
        return;
    platform::FileHandle copy = platform::noFile;
    int code = platform::createTemporaryFile(copy);
    bool copyFailed = code != 0;
    // Memory stays flat: one buffer's worth at a time, whatever the length of the text.
    for (std::size_t got = 1; code == 0 && got > 0;) {
        code = platform::readFile(reader.handle, reader.buffer.data(), reader.buffer.size(), got);
        if (code == 0) {
            code = platform::writeFile(copy, reader.buffer.data(), got);
            copyFailed = code != 0;
        }
    }
    if (code == 0) code = platform::rewindFile(copy);
    if (copyFailed) {
        // The copy, not the text, failed: the error line names the temporary folder.
        if (copy != platform::noFile) platform::closeFile(copy);
        reader.copyFolder = platform::temporaryFolder();
        currentFileName = &reader.copyFolder;
        raiseFatalError(code, code == diskWriteError
                                  ? "the temporary folder is full: the piped text could not be copied there; "
                                    "set TMPDIR to a folder with room"
                                  : "is the temporary folder (TMPDIR) the piped text is copied into");
    }
    if (code != 0) {
        // The run ends with this code; closing the copy removes it, and the reader still
        // holds the named file.
        if (copy != platform::noFile) platform::closeFile(copy);
        ioResult = static_cast<std::uint16_t>(code);
        return;
    }
    // The named file is given up even when its close fails: from here the reader holds
    // the copy, which goes when the reader closes it.
    code = platform::closeFile(reader.handle);
    reader.handle = copy;
    reader.isCopy = true;
    reader.position = 0;
    reader.fill = 0;
    if (code != 0) ioResult = static_cast<std::uint16_t>(code);
}
