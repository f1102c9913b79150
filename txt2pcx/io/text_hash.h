// A hash of every byte of a text file, read through its TextReader's buffer from the
// start; the reader is rewound afterwards. Used to give an SVG document ids of its own.
#pragma once
#include <cstdint>

#include "io/text_reader.h"

// 64 bits of FNV-1a over the bytes, eight at a time. A failed read leaves ioResult set.
std::uint64_t hashTextBytes(TextReader& text);
