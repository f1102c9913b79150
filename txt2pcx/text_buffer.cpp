// The read buffers of the two text files.
#include "text_buffer.h"

#include "io/text_reader.h"

void attachTextBuffer(TextReader& reader, std::size_t size) { reader.buffer.resize(size); }

void closeAndRelease(TextReader& reader) {
    reader.close();
    checkIoResult();
    reader.buffer.clear();
    reader.buffer.shrink_to_fit();
}
