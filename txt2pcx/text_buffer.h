// The read buffers of the two text files: taken from the heap before a file is opened,
// returned right after it is closed.
#pragma once
#include <cstddef>

struct TextReader;

constexpr std::size_t textBufferSize = 16384;

void attachTextBuffer(TextReader& reader, std::size_t size);
// Closes the file (a failed close is fatal), then returns its buffer.
void closeAndRelease(TextReader& reader);
