// A stand-in for the video services that records every call, for the tests of the
// portable part of glyphfont on the build machine.
#pragma once

#include <cstdint>
#include <vector>

enum class VideoService { setMode, loadRomFont8x8, loadUserPatterns };

struct VideoCall {
    VideoService service;
    std::uint8_t mode = 0;             // setMode
    std::uint8_t block = 0;            // loadRomFont8x8, loadUserPatterns
    std::uint8_t bytesPerPattern = 0;  // loadUserPatterns, as are the rest
    std::uint16_t count = 0;
    std::uint16_t firstCode = 0;
    std::vector<std::uint8_t> patterns;  // a copy of the count * bytesPerPattern bytes
};

extern std::vector<VideoCall> videoCalls;
