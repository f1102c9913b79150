// The physical-limit proxy: the least a program can do to turn the text into the same
// PCX image. It holds the whole bitmap in memory (built from the text and the 8x8 glyph
// table), then run-length encodes every scanline right to left with the PCX scheme and
// writes the file through a large buffer.
//
//   rle_proxy TEXT GLYPHS [OUTPUT]     (OUTPUT defaults to /dev/null)
//
// GLYPHS is 256 x 8 row bytes, leftmost dot in the high bit. Prints one line:
//   proxy whole_s=W encode_write_s=E width=X height=Y bytes=N
// With the same glyphs the file equals txt2pcx's output for a one-cell-per-character
// 8x8 definition file, header included; the benchmark checks that.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

std::vector<std::uint8_t> readWhole(const char* name) {
    const int fd = ::open(name, O_RDONLY);
    if (fd < 0) fail(name);
    struct stat status;
    if (::fstat(fd, &status) != 0) fail(name);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(status.st_size));
    std::size_t used = 0;
    while (used < data.size()) {
        const ssize_t got = ::read(fd, data.data() + used, data.size() - used);
        if (got < 0) fail(name);
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    data.resize(used);
    return data;
}

// Output through one 4 MB buffer, left uninitialised: a small image touches few pages.
struct Output {
    static constexpr std::size_t capacity = 4u << 20;
    int fd;
    std::unique_ptr<std::uint8_t[]> buffer{new std::uint8_t[capacity]};
    std::size_t used = 0;
    std::uint64_t total = 0;

    void flush() {
        std::size_t done = 0;
        while (done < used) {
            const ssize_t put = ::write(fd, buffer.get() + done, used - done);
            if (put <= 0) fail("write");
            done += static_cast<std::size_t>(put);
        }
        total += used;
        used = 0;
    }
    std::uint8_t* reserve(std::size_t size) {
        if (capacity - used < size) flush();
        return buffer.get() + used;
    }
};

void putWord(std::uint8_t* at, unsigned value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Encodes one scanline into the end of out[0 .. 2*size) and returns where it starts.
// Runs are cut from the right: 70 bytes 0x55 become C7 55 FF 55.
std::size_t encodeLine(const std::uint8_t* line, std::size_t size, std::uint8_t* out) {
    std::size_t put = 2 * size;
    std::size_t right = size;
    while (right > 0) {
        const std::uint8_t byte = line[right - 1];
        std::size_t left = right - 1;
        const std::size_t stop = right > 63 ? right - 63 : 0;
        while (left > stop && line[left - 1] == byte) --left;
        const std::size_t run = right - left;
        out[--put] = byte;
        if (run > 1 || byte >= 0xC0) out[--put] = static_cast<std::uint8_t>(0xC0 + run);
        right = left;
    }
    return put;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rle_proxy TEXT GLYPHS [OUTPUT]\n");
        return 2;
    }
    const Clock::time_point start = Clock::now();
    const std::vector<std::uint8_t> text = readWhole(argv[1]);
    const std::vector<std::uint8_t> glyphs = readWhole(argv[2]);
    if (glyphs.size() != 256 * 8) {
        std::fprintf(stderr, "%s: not 2048 bytes\n", argv[2]);
        return 2;
    }

    // The lines: CR or CR LF ends one, as for txt2pcx (no byte 26 in the workloads).
    std::vector<std::size_t> lineStart, lineLength;
    std::size_t columns = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r') ++end;
        lineStart.push_back(pos);
        lineLength.push_back(end - pos);
        if (end - pos > columns) columns = end - pos;
        pos = end + 1;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    const std::size_t bytesPerLine = columns;  // 8 dots per character
    const std::size_t height = lineStart.size() * 8;
    if (columns * 8 > 65535 || height > 65535 || columns == 0) {
        std::fprintf(stderr, "image too large or empty\n");
        return 2;
    }

    // The bitmap, all of it.
    std::vector<std::uint8_t> bitmap(bytesPerLine * height, 0);
    for (std::size_t line = 0; line < lineStart.size(); ++line) {
        const std::uint8_t* chars = text.data() + lineStart[line];
        std::uint8_t* top = bitmap.data() + line * 8 * bytesPerLine;
        for (std::size_t column = 0; column < lineLength[line]; ++column) {
            const std::uint8_t* glyph = glyphs.data() + chars[column] * 8;
            for (std::size_t row = 0; row < 8; ++row) top[row * bytesPerLine + column] = glyph[row];
        }
    }

    const Clock::time_point encodeStart = Clock::now();
    Output output{argc > 3 ? ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0666) : ::open("/dev/null", O_WRONLY)};
    if (output.fd < 0) fail(argc > 3 ? argv[3] : "/dev/null");

    // The same 128-byte header as txt2pcx writes for pitch 1, 1 and 8x8-dot cells.
    std::uint8_t* header = output.reserve(128);
    std::memset(header, 0, 128);
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 1;
    putWord(header + 8, static_cast<unsigned>(columns * 8 - 1));
    putWord(header + 10, static_cast<unsigned>(height - 1));
    putWord(header + 12, 1 * 8 * 20);
    putWord(header + 14, 1 * 8 * 20);
    std::memset(header + 19, 255, 3);
    header[65] = 1;
    putWord(header + 66, static_cast<unsigned>(bytesPerLine));
    putWord(header + 68, 1);
    output.used += 128;

    for (std::size_t scanline = 0; scanline < height; ++scanline) {
        std::uint8_t* out = output.reserve(2 * bytesPerLine);
        const std::size_t first = encodeLine(bitmap.data() + scanline * bytesPerLine, bytesPerLine, out);
        const std::size_t length = 2 * bytesPerLine - first;
        std::memmove(out, out + first, length);
        output.used += length;
    }
    output.flush();
    ::close(output.fd);
    const double encodeWrite = secondsSince(encodeStart);
    std::printf("proxy whole_s=%.6f encode_write_s=%.6f width=%zu height=%zu bytes=%llu\n", secondsSince(start),
                encodeWrite, columns * 8, height, static_cast<unsigned long long>(output.total));
    return 0;
}
