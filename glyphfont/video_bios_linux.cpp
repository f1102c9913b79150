// The video services on a Linux virtual console, through the console's font ioctls:
// the mode set resets the console to text and clears it, the ROM 8-by-8 font is the
// 8-by-8 console font that Debian ships, and user patterns replace glyphs of the
// loaded font. Unlike the BIOS the console can refuse: a failing service prints one
// line to standard error and ends the program with status 1.
#include "glyphfont/video_bios.h"

#include "glyphfont/console_font_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The VGA 8-by-8 font of console-setup-linux, 512 glyphs with their Unicode table.
const char romFontPath[] = "/usr/share/consolefonts/Uni2-VGA8.psf.gz";

// The console's font buffers hold 32 scan lines per glyph, whatever the height, and
// at most 512 glyphs.
constexpr int slotRows = 32;
constexpr int maxGlyphs = 512;

// Code page 437 to Unicode, with the graphic characters of the PC's ROM font for
// the control codes.
constexpr std::uint16_t cp437Unicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

int consoleDescriptor = -1;

// One line: "glyphfont: loading the 8x8 font failed: <file>: No such file or directory".
[[noreturn]] void fail(const std::string& service, const std::string& reason) {
    const std::string line = "glyphfont: " + service + " failed: " + reason + "\n";
    std::fputs(line.c_str(), stderr);
    std::exit(1);
}

std::string systemError() { return std::strerror(errno); }

// The console that glyphfont works on is its controlling terminal, so that it never
// changes the font of a console it was not started on.
int console(const std::string& service) {
    if (consoleDescriptor >= 0) return consoleDescriptor;
    const int descriptor = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) fail(service, "no controlling terminal (/dev/tty: " + systemError() + ")");
    char keyboardType = 0;
    if (ioctl(descriptor, KDGKBTYPE, &keyboardType) != 0) fail(service, "the terminal is not a Linux virtual console");
    consoleDescriptor = descriptor;
    return descriptor;
}

// The 8-by-8 font file, read and checked.
ConsoleFontFile loadFontFile(const std::string& service) {
    ConsoleFontFile font;
    if (std::string problem = readConsoleFont(romFontPath, font); !problem.empty()) fail(service, problem);
    if (font.height != 8) fail(service, std::string(romFontPath) + ": not an 8-line font");
    return font;
}

// The font's glyphs become the console's font, each in a slot of 32 scan lines.
void setConsoleFont(int descriptor, const ConsoleFontFile& font, const std::string& service) {
    std::vector<std::uint8_t> slots(static_cast<std::size_t>(font.glyphCount) * slotRows, 0);
    for (int glyph = 0; glyph < font.glyphCount; ++glyph)
        std::memcpy(&slots[static_cast<std::size_t>(glyph) * slotRows],
                    &font.bitmaps[static_cast<std::size_t>(glyph) * 8], 8);
    console_font_op op{};
    op.op = KD_FONT_OP_SET;
    op.width = 8;
    op.height = 8;
    op.charcount = static_cast<unsigned>(font.glyphCount);
    op.data = slots.data();
    if (ioctl(descriptor, KDFONTOP, &op) != 0) fail(service, systemError());
}

std::vector<unipair> getUnicodeMap(int descriptor, const std::string& service) {
    std::vector<unipair> entries;
    for (;;) {
        unimapdesc map{static_cast<unsigned short>(entries.size()), entries.data()};
        if (ioctl(descriptor, GIO_UNIMAP, &map) == 0) {
            entries.resize(map.entry_ct);
            return entries;
        }
        // Too small a buffer: the console has set entry_ct to what it needs.
        if (errno != ENOMEM || map.entry_ct <= entries.size())
            fail(service, "reading the Unicode map: " + systemError());
        entries.resize(map.entry_ct);
    }
}

void addToUnicodeMap(int descriptor, std::vector<unipair>& entries, const std::string& service) {
    if (entries.empty()) return;
    unimapdesc map{static_cast<unsigned short>(entries.size()), entries.data()};
    if (ioctl(descriptor, PIO_UNIMAP, &map) != 0) fail(service, "setting the Unicode map: " + systemError());
}

// The font's own Unicode map replaces the console's.
void replaceUnicodeMap(int descriptor, const ConsoleFontFile& font, const std::string& service) {
    unimapinit reset{};
    if (ioctl(descriptor, PIO_UNIMAPCLR, &reset) != 0) fail(service, "clearing the Unicode map: " + systemError());
    std::vector<unipair> entries;
    for (const UnicodeMapEntry& entry : font.unicodeMap) entries.push_back({entry.unicode, entry.position});
    addToUnicodeMap(descriptor, entries, service);
}

// The loaded font, read back into slots of 32 scan lines; op is then ready to set it
// again.
void getConsoleFont(int descriptor, console_font_op& op, std::uint8_t* slots, const std::string& service) {
    op = console_font_op{};
    op.op = KD_FONT_OP_GET;
    op.width = 32;
    op.height = 32;
    op.charcount = maxGlyphs;
    op.data = slots;
    if (ioctl(descriptor, KDFONTOP, &op) != 0) fail(service, "reading the font: " + systemError());
    if (op.width != 8) fail(service, "the console font is not 8 dots wide");
}

std::string hexValue(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The glyph that the console shows for the character: the lowest position the map
// gives it, which must lie in the font of glyphCount glyphs. A character that no glyph
// shows takes the first glyph that shows none, and the map gains the pair (in map
// and in added).
unsigned glyphPosition(std::uint16_t unicode, unsigned glyphCount, std::vector<unipair>& map,
                       std::vector<unipair>& added, const std::string& service) {
    int position = -1;
    for (const unipair& entry : map)
        if (entry.unicode == unicode && (position < 0 || entry.fontpos < position)) position = entry.fontpos;
    if (position >= 0) {
        if (static_cast<unsigned>(position) >= glyphCount)
            fail(service, "the Unicode map gives U+" + hexValue(unicode, 4) + " glyph " + std::to_string(position) +
                              ", outside the font of " + std::to_string(glyphCount) + " glyphs");
        return static_cast<unsigned>(position);
    }
    std::vector<bool> used(glyphCount, false);
    for (const unipair& entry : map)
        if (entry.fontpos < glyphCount) used[entry.fontpos] = true;
    for (unsigned candidate = 0; candidate < glyphCount; ++candidate) {
        if (used[candidate]) continue;
        const unipair entry{unicode, static_cast<unsigned short>(candidate)};
        map.push_back(entry);
        added.push_back(entry);
        return candidate;
    }
    fail(service, "the font has no free glyph for it");
}

}  // namespace

void videoSetMode(std::uint8_t mode) {
    const std::string service = "setting text mode " + std::to_string(mode);
    if (mode != 3) fail(service, "only mode 3 is available on the console");
    const int descriptor = console(service);
    if (ioctl(descriptor, KDSETMODE, KD_TEXT) != 0) fail(service, systemError());
    // Default colours, cursor home, clear the screen and the scrollback.
    static const char clear[] = "\033[0m\033[H\033[2J\033[3J";
    if (write(descriptor, clear, sizeof clear - 1) != static_cast<ssize_t>(sizeof clear - 1))
        fail(service, "clearing the screen: " + systemError());
}

void videoLoadRomFont8x8(std::uint8_t block) {
    const std::string service = "loading the 8x8 font";
    if (block != 0) fail(service, "the console has font block 0 only");
    const int descriptor = console(service);
    const ConsoleFontFile font = loadFontFile(service);
    setConsoleFont(descriptor, font, service);
    replaceUnicodeMap(descriptor, font, service);
}

void videoLoadUserPatterns(std::uint8_t block, std::uint8_t bytesPerPattern, std::uint16_t count,
                           std::uint16_t firstCode, const std::uint8_t* patterns) {
    const std::string service = "loading the glyph for 0x" + hexValue(firstCode & 0xFFu, 2);
    if (block != 0) fail(service, "the console has font block 0 only");
    if (bytesPerPattern > slotRows || firstCode + count > 256) fail(service, "patterns out of range");
    const int descriptor = console(service);

    // Read the loaded font back, change the glyphs, set it again.
    static std::uint8_t slots[maxGlyphs * slotRows * 4];  // room for glyphs up to 32 dots wide
    console_font_op op;
    getConsoleFont(descriptor, op, slots, service);

    // Each character's glyph is the one the console shows for its Unicode value, so
    // that text typed or read in UTF-8 shows the new shape.
    std::vector<unipair> map = getUnicodeMap(descriptor, service);
    std::vector<unipair> added;
    for (unsigned index = 0; index < count; ++index) {
        const unsigned position = glyphPosition(cp437Unicode[firstCode + index], op.charcount, map, added, service);
        std::memcpy(&slots[static_cast<std::size_t>(position) * slotRows],
                    patterns + static_cast<std::size_t>(index) * bytesPerPattern, bytesPerPattern);
    }

    op.op = KD_FONT_OP_SET;
    if (ioctl(descriptor, KDFONTOP, &op) != 0) fail(service, "setting the font: " + systemError());
    addToUnicodeMap(descriptor, added, service);
}
