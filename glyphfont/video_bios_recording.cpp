// The recording stand-in for the video services (see video_bios_recording.h).
#include "video_bios_recording.h"

#include "video_bios.h"

std::vector<VideoCall> videoCalls;

void videoSetMode(uint8_t mode) {
    videoCalls.push_back({.service = VideoService::setMode, .mode = mode, .patterns = {}});
}

void videoLoadRomFont8x8(uint8_t block) {
    videoCalls.push_back({.service = VideoService::loadRomFont8x8, .block = block, .patterns = {}});
}

void videoLoadUserPatterns(uint8_t block, uint8_t bytesPerPattern, uint16_t count, uint16_t firstCode,
                           const uint8_t* patterns) {
    videoCalls.push_back({.service = VideoService::loadUserPatterns,
                          .block = block,
                          .bytesPerPattern = bytesPerPattern,
                          .count = count,
                          .firstCode = firstCode,
                          .patterns = {patterns, patterns + count * bytesPerPattern}});
}
