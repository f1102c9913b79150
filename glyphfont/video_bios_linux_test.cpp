// Tests of the Linux console services over a stand-in kernel: this program's own
// open() and ioctl() take the place of the C library's, answer for /dev/tty and the
// console's font ioctls, and pass everything else on to the kernel.
#include "glyphfont/video_bios.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What the stand-in console holds: a font of glyphCount 8-by-8 glyphs in slots of 32
// rows, and its Unicode map.
struct FakeConsole {
    int descriptor = -1;
    unsigned glyphCount = 512;
    std::vector<std::uint8_t> slots = std::vector<std::uint8_t>(512 * 32, 0);
    std::vector<unipair> map;
};

FakeConsole fake;

// A fresh font and map on the console that stays open.
void resetConsole(unsigned glyphCount, std::vector<unipair> map) {
    fake.glyphCount = glyphCount;
    fake.slots.assign(512 * 32, 0);
    fake.map = std::move(map);
}

int answer(unsigned long request, void* argument) {
    switch (request) {
    case KDGKBTYPE: *static_cast<char*>(argument) = KB_101; return 0;
    case KDFONTOP: {
        auto& op = *static_cast<console_font_op*>(argument);
        if (op.op == KD_FONT_OP_GET) {
            op.width = 8;
            op.height = 8;
            op.charcount = fake.glyphCount;
            std::memcpy(op.data, fake.slots.data(), fake.glyphCount * 32);
        } else if (op.op == KD_FONT_OP_SET) {
            fake.glyphCount = op.charcount;
            fake.slots.assign(op.data, op.data + op.charcount * 32);
        }
        return 0;
    }
    case GIO_UNIMAP: {
        auto& desc = *static_cast<unimapdesc*>(argument);
        const bool room = desc.entry_ct >= fake.map.size();
        if (room) std::copy(fake.map.begin(), fake.map.end(), desc.entries);
        desc.entry_ct = static_cast<unsigned short>(fake.map.size());
        errno = ENOMEM;
        return room ? 0 : -1;
    }
    case PIO_UNIMAP: {
        const auto& desc = *static_cast<unimapdesc*>(argument);
        fake.map.insert(fake.map.end(), desc.entries, desc.entries + desc.entry_ct);
        return 0;
    }
    default: return 0;
    }
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = va_arg(arguments, mode_t);
    va_end(arguments);
    if (std::strcmp(path, "/dev/tty") == 0) {
        fake.descriptor = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR | O_CLOEXEC));
        return fake.descriptor;
    }
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" int ioctl(int descriptor, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (descriptor >= 0 && descriptor == fake.descriptor) return answer(request, argument);
    return static_cast<int>(syscall(SYS_ioctl, descriptor, request, argument));
}

namespace {

const std::uint8_t pattern[16] = {0x30, 0x60, 0xC0, 0x81, 0x03, 0x06, 0x0C, 0x18};

std::vector<std::uint8_t> slot(unsigned position) {
    return {fake.slots.begin() + position * 32, fake.slots.begin() + position * 32 + 16};
}

// A glyph goes where the map shows its character (the lowest position of several);
// a character that no glyph shows takes the first glyph that shows nothing and
// enters the map there.
TEST(VideoLoadUserPatterns, TheGlyphGoesWhereTheMapShowsTheCharacter) {
    resetConsole(512, {{0x2502, 300}, {0x2502, 179}, {0x0000, 0}, {0x0001, 1}});
    videoLoadUserPatterns(0, 16, 1, 0xB3, pattern);
    EXPECT_EQ(slot(179), std::vector<std::uint8_t>(pattern, pattern + 16));
    EXPECT_EQ(slot(300), std::vector<std::uint8_t>(16, 0));

    videoLoadUserPatterns(0, 16, 1, 0xF0, pattern);  // U+2261, not in the map
    EXPECT_EQ(slot(2), std::vector<std::uint8_t>(pattern, pattern + 16));
    ASSERT_EQ(fake.map.size(), 5u);
    EXPECT_EQ(fake.map.back().unicode, 0x2261);
    EXPECT_EQ(fake.map.back().fontpos, 2);
}

// A map entry past the end of the font (the console's map is not checked against the
// font by the kernel) is a failing console call, never an index into the slots.
TEST(VideoLoadUserPatterns, APositionOutsideTheFontIsAFailingCall) {
    struct Case {
        unsigned glyphCount;
        unsigned short position;
        const char* line;
    };
    const Case cases[] = {
        {512, 512,
         "glyphfont: loading the glyph for 0xB3 failed: the Unicode map gives U+2502 glyph 512, outside the font "
         "of 512 glyphs\n"},
        {256, 300,
         "glyphfont: loading the glyph for 0xB3 failed: the Unicode map gives U+2502 glyph 300, outside the font "
         "of 256 glyphs\n"},
        {512, 65535,
         "glyphfont: loading the glyph for 0xB3 failed: the Unicode map gives U+2502 glyph 65535, outside the "
         "font of 512 glyphs\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        resetConsole(c.glyphCount, {{0x2502, c.position}});
        EXPECT_EXIT(videoLoadUserPatterns(0, 16, 1, 0xB3, pattern), testing::ExitedWithCode(1),
                    testing::Eq(std::string(c.line)));
    }
}

}  // namespace
