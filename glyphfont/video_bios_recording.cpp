// The recording stand-in for the video services (see video_bios_recording.h).
#include "glyphfont/video_bios_recording.h"

#include "glyphfont/video_bios.h"

#include <cstdint>

// Each service call appends one entry here, in call order, and touches no screen or font. Nothing
// in these functions empties the list, so entries pile up until the code using it clears them.
std::vector<VideoCall> videoCalls;

void videoSetMode(std::uint8_t mode) {
    videoCalls.push_back({.service = VideoService::setMode, .mode = mode, .patterns = {}});
}

void videoLoadRomFont8x8(std::uint8_t block) {
    videoCalls.push_back({.service = VideoService::loadRomFont8x8, .block = block, .patterns = {}});
}

void videoLoadUserPatterns(std::uint8_t block, std::uint8_t bytesPerPattern, std::uint16_t count,
                           std::uint16_t firstCode, const std::uint8_t* patterns) {
    // The two pointers form a range that is copied, so the caller may reuse its buffer afterwards.
    // The buffer must hold all the bytes: 2 patterns of 16 read 32.
    videoCalls.push_back({.service = VideoService::loadUserPatterns,
                          .block = block,
                          .bytesPerPattern = bytesPerPattern,
                          .count = count,
                          .firstCode = firstCode,
                          .patterns = {patterns, patterns + count * bytesPerPattern}});
}
