// Reading a gzip-compressed file (RFC 1952 around an RFC 1951 deflate stream), for
// the console fonts that Debian ships compressed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decompresses one gzip member. Returns an empty string on success, else what is
// wrong with the data.
std::string gunzip(const std::vector<uint8_t>& compressed, std::vector<uint8_t>& plain);
