// Fuzzes the whole of txt2pcx: a definition file and a text in, a PCX file out, through
// runTxt2pcx with real files in a private folder under /tmp. What must always hold:
// the run ends in a fatal error or in a complete image whose header agrees with the
// measured text; every scanline decodes to exactly bytesPerLine bytes with no run
// crossing its end; there are heightDots of them; nothing follows the last one. When
// the input asks for PNG as well, the same run writes a PNG picture too, which libpng's
// reader must decode to the PCX picture's dots; a picture of 0 dots is 201 there. When
// it asks for SVG, the document's rectangles, painted on its paper, must give the PCX
// picture's dots, each dot covered at most once.
//
// Input: byte 0 bit 0 = the invert option, bit 1 = a PNG picture as well, bit 2 = an
// SVG picture as well; bytes 1-2 =
// the definition file's length (little endian, cut to what is there); then the
// definition file; the rest is the text.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/canvas_geometry.h"
#include "font/cell_font.h"
#include "driver.h"
#include "fatal_error.h"
#include "fuzz/fuzz_support.h"
#include "text_buffer.h"
#include "io/text_reader.h"

namespace {

std::string folder;

void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good(), "cannot write %s", name.c_str());
}

unsigned word(const std::vector<std::uint8_t>& file, std::size_t at) { return file[at] | file[at + 1] << 8; }

// The image the run should make, measured the same way the program does, or false when
// the definition file or the measurement fails (the run must then fail too).
bool expectedGeometry(const std::string& defName, const std::string& textName, bool invert, CellFont& font,
                      CanvasGeometry& geometry) {
    const std::string* saved = currentFileName;
    try {
        ioResult = 0;
        loadCellFont(defName, invert, font);
        TextReader text;
        text.name = textName;
        attachTextBuffer(text, textBufferSize);
        text.openText();
        measureText(text, geometry);
        computeCanvasGeometry(font, geometry);
        closeAndRelease(text);
    } catch (const FatalError&) {
        ioResult = 0;
        currentFileName = saved;
        return false;
    }
    return true;
}

int runOn(const std::string& textName, const std::string& pictureName, const std::string& defName, bool invert) {
    std::vector<std::string> arguments = {"txt2pcx", textName, pictureName, defName};
    if (invert) arguments.push_back("/i");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status = runTxt2pcx(static_cast<int>(arguments.size()), argv.data());
    std::fflush(stdout);
    return status;
}

// The PNG picture must hold the dots of the decoded PCX scanlines (bytesPerLine bytes
// each, the leftmost dot in the top bit).
void checkPngAgainst(const std::string& pngName, const std::vector<std::uint8_t>& pcxLines, unsigned widthDots,
                     unsigned heightDots) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    FUZZ_CHECK(png_image_begin_read_from_file(&image, pngName.c_str()) != 0, "libpng: %s", image.message);
    FUZZ_CHECK(image.width == widthDots && image.height == heightDots, "the PNG is %u x %u, the PCX %u x %u",
               image.width, image.height, widthDots, heightDots);
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
    FUZZ_CHECK(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr) != 0, "libpng: %s", image.message);
    const unsigned bytesPerLine = (widthDots + 7) / 8;
    for (unsigned y = 0; y < heightDots; ++y)
        for (unsigned x = 0; x < widthDots; ++x) {
            const bool white = (pcxLines[std::size_t{y} * bytesPerLine + x / 8] >> (7 - x % 8) & 1) != 0;
            FUZZ_CHECK((grey[std::size_t{y} * widthDots + x] != 0) == white, "dot %u, %u differs", x, y);
        }
}

// A number of a path's data at at, moving past it.
long readPathNumber(const std::string& text, std::size_t& at) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + at, &end, 10);
    FUZZ_CHECK(end != text.c_str() + at, "no number at %zu of the SVG document", at);
    at = static_cast<std::size_t>(end - text.c_str());
    return value;
}

void expectAt(const std::string& text, std::size_t& at, char c) {
    FUZZ_CHECK(at < text.size() && text[at] == c, "'%c' expected at %zu of the SVG document", c, at);
    ++at;
}

// The SVG picture painted: the paper rectangle's colour everywhere, then each path's
// rectangles ("m dx dy h w v h h -w", the pen starting at 0 0 in each path) in the other
// colour; each dot is covered at most once and must then hold the PCX picture's dot.
void checkSvgAgainst(const std::string& svgName, const std::vector<std::uint8_t>& pcxLines, unsigned widthDots,
                     unsigned heightDots) {
    std::ifstream in(svgName, std::ios::binary);
    const std::string svg{std::istreambuf_iterator<char>(in), {}};
    char start[200];
    std::snprintf(start, sizeof start,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%upx\" height=\"%upx\" "
                  "viewBox=\"0 0 %u %u\" shape-rendering=\"crispEdges\">\n<rect width=\"%u\" height=\"%u\" fill=\"#",
                  widthDots, heightDots, widthDots, heightDots, widthDots, heightDots);
    FUZZ_CHECK(svg.compare(0, std::strlen(start), start) == 0, "the SVG document starts %.200s", svg.c_str());
    std::size_t at = std::strlen(start);
    const std::string paper = svg.substr(at, 3), ink = paper == "fff" ? "000" : "fff";
    FUZZ_CHECK(paper == "fff" || paper == "000", "paper #%s", paper.c_str());
    const bool inkWhite = ink == "fff";
    at += 7;  // fff"/> and the line end
    std::vector<std::uint8_t> covered(std::size_t{widthDots} * heightDots, 0);
    const std::string pathStart = "\n<path fill=\"#" + ink + "\" d=\"";
    for (;;) {
        if (svg.compare(at, 7, "</svg>\n") == 0 && at + 7 == svg.size()) break;
        FUZZ_CHECK(svg.compare(at - 1, pathStart.size(), pathStart) == 0, "no path at %zu of the SVG document", at);
        at += pathStart.size() - 1;
        long x = 0, y = 0;
        while (at < svg.size() && svg[at] != '"') {
            expectAt(svg, at, 'm');
            x += readPathNumber(svg, at);
            if (at < svg.size() && svg[at] == ' ') ++at;
            y += readPathNumber(svg, at);
            expectAt(svg, at, 'h');
            const long w = readPathNumber(svg, at);
            expectAt(svg, at, 'v');
            const long h = readPathNumber(svg, at);
            expectAt(svg, at, 'h');
            FUZZ_CHECK(readPathNumber(svg, at) == -w, "a rectangle that does not close");
            FUZZ_CHECK(w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= long(widthDots) && y + h <= long(heightDots),
                       "the rectangle %ld x %ld at %ld, %ld", w, h, x, y);
            for (long row = y; row < y + h; ++row)
                for (long column = x; column < x + w; ++column) {
                    std::uint8_t& dot = covered[std::size_t(row) * widthDots + std::size_t(column)];
                    FUZZ_CHECK(dot == 0, "dot %ld, %ld covered twice", column, row);
                    dot = 1;
                }
            y += h;
        }
        expectAt(svg, at, '"');
        expectAt(svg, at, '/');
        expectAt(svg, at, '>');
        expectAt(svg, at, '\n');
    }
    const unsigned bytesPerLine = (widthDots + 7) / 8;
    for (unsigned y = 0; y < heightDots; ++y)
        for (unsigned x = 0; x < widthDots; ++x) {
            const bool white = (pcxLines[std::size_t{y} * bytesPerLine + x / 8] >> (7 - x % 8) & 1) != 0;
            const bool shownWhite = covered[std::size_t{y} * widthDots + x] != 0 ? inkWhite : !inkWhite;
            FUZZ_CHECK(shownWhite == white, "SVG dot %u, %u differs", x, y);
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/fuzz-pipeline-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    folder = pattern;
    std::atexit([] { std::filesystem::remove_all(folder); });
    // The size report and the error line go to standard output: keep the log readable.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const bool invert = (data[0] & 1) != 0;
    const bool png = (data[0] & 2) != 0;
    const bool svg = (data[0] & 4) != 0;
    std::size_t defSize = word(std::vector<std::uint8_t>(data + 1, data + 3), 0);
    if (defSize > size - 3) defSize = size - 3;
    const std::string defName = folder + "/f.def", textName = folder + "/t.txt", pcxName = folder + "/o.pcx";
    const std::string pngName = folder + "/o.png", svgName = folder + "/o.svg";
    writeFile(defName, data + 3, defSize);
    writeFile(textName, data + 3 + defSize, size - 3 - defSize);
    std::remove(pcxName.c_str());
    std::remove(pngName.c_str());
    std::remove(svgName.c_str());
    DescriptorsKept descriptors;

    CellFont font;
    CanvasGeometry geometry;
    const bool measurable = expectedGeometry(defName, textName, invert, font, geometry);
    if (measurable) {
        // Big pictures are slow and find nothing new: at most 4 M dots, and a bounded
        // amount of stamping.
        std::size_t tallest = 0;
        for (const Glyph& glyph : font.glyphTable) tallest = std::max(tallest, glyph.cells.size());
        if (std::uint64_t(geometry.widthDots) * geometry.heightDots > (4u << 20) ||
            std::uint64_t(size) * tallest > (16u << 20) ||
            std::uint64_t(geometry.widthCells) * geometry.heightCells > (4u << 20))
            return 0;
    }

    const int status = runOn(textName, pcxName, defName, invert);

    if (status != 0) {
        FUZZ_CHECK(status == 106 || status == 201 || status == 203, "exit status %d", status);
        FUZZ_CHECK(!measurable || status == 203 || geometry.widthDots > 65535 || geometry.heightDots > 65535,
                   "status %d although the text measured %u x %u dots", status, geometry.widthDots,
                   geometry.heightDots);
        return 0;
    }
    FUZZ_CHECK(measurable, "status 0 although loading or measuring failed");

    std::ifstream in(pcxName, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    FUZZ_CHECK(file.size() >= 128, "a file of %zu bytes", file.size());
    FUZZ_CHECK(file[0] == 10 && file[1] == 5 && file[2] == 1 && file[3] == 1 && file[65] == 1,
               "header %02x %02x %02x %02x planes %u", file[0], file[1], file[2], file[3], file[65]);
    const unsigned widthDots = (word(file, 8) + 1) & 0xFFFF, heightDots = (word(file, 10) + 1) & 0xFFFF;
    const unsigned bytesPerLine = word(file, 66);
    FUZZ_CHECK(widthDots == geometry.widthDots && heightDots == geometry.heightDots,
               "header says %u x %u, the text measured %u x %u", widthDots, heightDots, geometry.widthDots,
               geometry.heightDots);
    FUZZ_CHECK(bytesPerLine == (widthDots + 7) / 8, "bytesPerLine %u for %u dots", bytesPerLine, widthDots);

    std::vector<std::uint8_t> lines;
    std::size_t pos = 128;
    for (unsigned line = 0; line < heightDots; ++line) {
        unsigned decoded = 0;
        while (decoded < bytesPerLine) {
            FUZZ_CHECK(pos < file.size(), "scanline %u of %u ends after %u of %u bytes", line, heightDots, decoded,
                       bytesPerLine);
            const std::uint8_t item = file[pos++];
            unsigned count = 1;
            std::uint8_t value = item;
            if (item >= 0xC0) {
                count = item - 0xC0u;
                FUZZ_CHECK(count > 0, "a count of 0 in scanline %u", line);
                FUZZ_CHECK(pos < file.size(), "a count byte at the end of the file");
                value = file[pos++];
            }
            decoded += count;
            if (png || svg) lines.insert(lines.end(), count, value);
            FUZZ_CHECK(decoded <= bytesPerLine, "a run crosses the end of scanline %u (%u of %u)", line, decoded,
                       bytesPerLine);
        }
    }
    FUZZ_CHECK(pos == file.size(), "%zu bytes follow the last scanline", file.size() - pos);

    if (png) {
        const int pngStatus = runOn(textName, pngName, defName, invert);
        if (widthDots == 0 || heightDots == 0) {
            FUZZ_CHECK(pngStatus == 201, "a PNG of %u x %u dots ended with %d", widthDots, heightDots, pngStatus);
            FUZZ_CHECK(access(pngName.c_str(), F_OK) != 0, "a PNG of 0 dots was created");
        } else {
            FUZZ_CHECK(pngStatus == 0 || pngStatus == 203, "the PNG run ended with %d", pngStatus);
            if (pngStatus == 0) checkPngAgainst(pngName, lines, widthDots, heightDots);
        }
    }
    if (svg) {
        const int svgStatus = runOn(textName, svgName, defName, invert);
        FUZZ_CHECK(svgStatus == 0 || svgStatus == 203, "the SVG run ended with %d", svgStatus);
        if (svgStatus == 0) checkSvgAgainst(svgName, lines, widthDots, heightDots);
    }
    return 0;
}
