// Fuzzes the whole of txt2pcx: a definition file and a text in, a PCX file out, through
// runTxt2pcx with real files in a private folder under /tmp. What must always hold:
// the run ends in a fatal error or in a complete image whose header agrees with the
// measured text; every scanline decodes to exactly bytesPerLine bytes with no run
// crossing its end; there are heightDots of them; nothing follows the last one. When
// the input asks for PNG as well, the same run writes a PNG picture too, which libpng's
// reader must decode to the PCX picture's dots; a picture of 0 dots is 201 there. When
// it asks for SVG, the document's outlines and markers, painted on its paper, must give
// the PCX picture's dots.
//
// Input: byte 0 bit 0 = the invert option, bit 1 = a PNG picture as well, bit 2 = an
// SVG picture as well; bytes 1-2 =
// the definition file's length (little endian, cut to what is there); then the
// definition file; the rest is the text.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The SVG document painted, as a renderer paints it: the paper rectangle everywhere,
// then in the ink colour every path of outlines (moves, horizontal and vertical lines,
// relative, each subpath closed, filled by the nonzero rule) and every marker's outline at
// each middle vertex of the path that places it. The ink must then be the PCX picture's.
struct SvgReader {
    const std::string& text;
    std::size_t at = 0;

    bool take(const char* expected) {
        const std::size_t length = std::strlen(expected);
        if (text.compare(at, length, expected) != 0) return false;
        at += length;
        return true;
    }
    void expect(const char* expected) {
        FUZZ_CHECK(take(expected), "'%s' expected at %zu of the SVG document: %.40s", expected, at,
                   text.c_str() + std::min(at, text.size()));
    }
    // The text up to the next quote, moving past the quote.
    std::string quoted() {
        const std::size_t end = text.find('"', at);
        FUZZ_CHECK(end != std::string::npos, "an attribute without its closing quote at %zu", at);
        std::string value = text.substr(at, end - at);
        at = end + 1;
        return value;
    }
};

struct PathPoint {
    long x, y;
};

// The vertices of path data: subpaths of points, each begun by a move. Commands m, M, l,
// h, v, their numbers separated by blanks, line ends or signs; a command's letter holds
// for the numbers that follow it.
std::vector<std::vector<PathPoint>> pathPoints(const std::string& d) {
    std::vector<std::vector<PathPoint>> subpaths;
    PathPoint pen{0, 0};
    char command = 0;
    std::size_t at = 0;
    const auto skipBlanks = [&]() {
        while (at < d.size() && (d[at] == ' ' || d[at] == '\n')) ++at;
    };
    const auto number = [&]() {
        skipBlanks();
        char* end = nullptr;
        const long value = std::strtol(d.c_str() + at, &end, 10);
        FUZZ_CHECK(end != d.c_str() + at, "no number at %zu of the path data %.40s", at, d.c_str());
        at = static_cast<std::size_t>(end - d.c_str());
        return value;
    };
    for (;;) {
        skipBlanks();
        if (at == d.size()) break;
        if (std::strchr("mMlLhv", d[at]) != nullptr) command = d[at++];
        FUZZ_CHECK(command != 0, "path data that begins with no command: %.40s", d.c_str());
        if (command == 'm' || command == 'M') {
            const long x = number(), y = number();
            pen = command == 'm' ? PathPoint{pen.x + x, pen.y + y} : PathPoint{x, y};
            subpaths.push_back({pen});
            command = command == 'm' ? 'l' : 'L';  // numbers after a move draw lines
            continue;
        }
        FUZZ_CHECK(!subpaths.empty(), "a line before the first move");
        if (command == 'l' || command == 'L') {
            const long x = number(), y = number();
            pen = command == 'l' ? PathPoint{pen.x + x, pen.y + y} : PathPoint{x, y};
        } else if (command == 'h') {
            pen.x += number();
        } else {
            pen.y += number();
        }
        // Every segment's end is a vertex, one of no length too (a marker stands there).
        subpaths.back().push_back(pen);
    }
    return subpaths;
}

// What outlines fill by the nonzero rule, in the box of their points: every vertical
// edge, the closing ones too, adds its direction to the dots right of it.
struct FilledOutline {
    long left = 0, top = 0;
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> dots;  // row by row
};

FilledOutline fillOutlines(const std::string& d) {
    const std::vector<std::vector<PathPoint>> subpaths = pathPoints(d);
    FilledOutline filled;
    long right = 0, bottom = 0;
    bool first = true;
    for (const std::vector<PathPoint>& points : subpaths)
        for (const PathPoint& point : points) {
            if (first || point.x < filled.left) filled.left = point.x;
            if (first || point.y < filled.top) filled.top = point.y;
            if (first || point.x > right) right = point.x;
            if (first || point.y > bottom) bottom = point.y;
            first = false;
        }
    FUZZ_CHECK(right - filled.left <= 65536 && bottom - filled.top <= 65536, "an outline of %ld x %ld",
               right - filled.left, bottom - filled.top);
    filled.width = static_cast<unsigned>(right - filled.left);
    filled.height = static_cast<unsigned>(bottom - filled.top);
    std::vector<int> winding(std::size_t{filled.width + 1} * filled.height, 0);
    for (const std::vector<PathPoint>& points : subpaths) {
        for (std::size_t k = 0; k < points.size(); ++k) {
            const PathPoint from = points[k], to = points[(k + 1) % points.size()];
            FUZZ_CHECK(from.x == to.x || from.y == to.y, "an outline edge that is not straight");
            if (from.x != to.x || from.y == to.y) continue;
            const auto x = static_cast<std::size_t>(from.x - filled.left);
            const int direction = to.y > from.y ? 1 : -1;
            for (long y = std::min(from.y, to.y); y < std::max(from.y, to.y); ++y)
                winding[std::size_t(y - filled.top) * (filled.width + 1) + x] += direction;
        }
    }
    filled.dots.assign(std::size_t{filled.width} * filled.height, 0);
    for (unsigned y = 0; y < filled.height; ++y) {
        int sum = 0;
        for (unsigned x = 0; x < filled.width; ++x) {
            sum += winding[std::size_t{y} * (filled.width + 1) + x];
            filled.dots[std::size_t{y} * filled.width + x] = sum != 0;
        }
        FUZZ_CHECK(sum + winding[std::size_t{y} * (filled.width + 1) + filled.width] == 0,
                   "row %u of an outline does not close", y);
    }
    return filled;
}

// The filled outline's ink put into the picture's, moved by (dx, dy); it must lie inside.
void paint(const FilledOutline& filled, long dx, long dy, std::vector<std::uint8_t>& ink, unsigned width,
           unsigned height) {
    const long left = filled.left + dx, top = filled.top + dy;
    for (unsigned y = 0; y < filled.height; ++y)
        for (unsigned x = 0; x < filled.width; ++x) {
            if (filled.dots[std::size_t{y} * filled.width + x] == 0) continue;
            const long px = left + long(x), py = top + long(y);
            FUZZ_CHECK(px >= 0 && py >= 0 && px < long(width) && py < long(height),
                       "ink outside the picture at %ld, %ld", px, py);
            ink[std::size_t(py) * width + std::size_t(px)] = 1;
        }
}

void checkSvgAgainst(const std::string& svgName, const std::vector<std::uint8_t>& pcxLines, unsigned widthDots,
                     unsigned heightDots) {
    std::ifstream in(svgName, std::ios::binary);
    const std::string svg{std::istreambuf_iterator<char>(in), {}};
    SvgReader reader{svg};
    char start[200];
    std::snprintf(start, sizeof start,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%upx\" height=\"%upx\" "
                  "viewBox=\"0 0 %u %u\" shape-rendering=\"crispEdges\" fill=\"#",
                  widthDots, heightDots, widthDots, heightDots);
    reader.expect(start);
    const std::string ink = reader.quoted();
    reader.expect(">\n");
    std::snprintf(start, sizeof start, "<rect width=\"%u\" height=\"%u\" fill=\"#", widthDots, heightDots);
    reader.expect(start);
    const std::string paper = reader.quoted();
    reader.expect("/>\n");
    FUZZ_CHECK((paper == "fff" && ink == "000") || (paper == "000" && ink == "fff"), "paper #%s, ink #%s",
               paper.c_str(), ink.c_str());
    const bool inkWhite = ink == "fff";
    std::vector<std::uint8_t> inked(std::size_t{widthDots} * heightDots, 0);
    std::vector<std::pair<std::string, FilledOutline>> markers;  // id, what its outline fills
    while (!reader.take("</svg>\n")) {
        if (reader.take("<style>")) {
            const std::size_t end = svg.find("</style>\n", reader.at);
            FUZZ_CHECK(end != std::string::npos, "a style without its end");
            reader.at = end + std::strlen("</style>\n");
        } else if (reader.take("<marker id=\"")) {
            std::string id = reader.quoted();
            reader.expect("><path d=\"");
            const std::string outline = reader.quoted();
            reader.expect("/></marker>\n");
            markers.emplace_back(std::move(id), fillOutlines(outline));
        } else if (reader.take("<path fill=\"none\" marker-mid=\"url(#")) {
            const std::size_t end = svg.find(')', reader.at);
            FUZZ_CHECK(end != std::string::npos, "a marker reference without its end");
            const std::string id = svg.substr(reader.at, end - reader.at);
            reader.at = end;
            reader.expect(")\" d=\"");
            const std::string places = reader.quoted();
            reader.expect("/>\n");
            const FilledOutline* outline = nullptr;
            for (const auto& marker : markers)
                if (marker.first == id) outline = &marker.second;
            FUZZ_CHECK(outline != nullptr, "a path places the marker %s, which is not defined before it", id.c_str());
            const std::vector<std::vector<PathPoint>> subpaths = pathPoints(places);
            FUZZ_CHECK(subpaths.size() == 1, "a path of places with %zu subpaths", subpaths.size());
            const std::vector<PathPoint>& points = subpaths[0];
            for (std::size_t k = 1; k + 1 < points.size(); ++k)
                paint(*outline, points[k].x, points[k].y, inked, widthDots, heightDots);
        } else {
            reader.expect("<path d=\"");
            const std::string outline = reader.quoted();
            reader.expect("/>\n");
            paint(fillOutlines(outline), 0, 0, inked, widthDots, heightDots);
        }
    }
    FUZZ_CHECK(reader.at == svg.size(), "%zu bytes follow the end of the SVG document", svg.size() - reader.at);
    const unsigned bytesPerLine = (widthDots + 7) / 8;
    for (unsigned y = 0; y < heightDots; ++y)
        for (unsigned x = 0; x < widthDots; ++x) {
            const bool white = (pcxLines[std::size_t{y} * bytesPerLine + x / 8] >> (7 - x % 8) & 1) != 0;
            const bool shownWhite = inked[std::size_t{y} * widthDots + x] != 0 ? inkWhite : !inkWhite;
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
        // 100: the definition file ends inside a record.
        FUZZ_CHECK(status == 100 || status == 106 || status == 201 || status == 203, "exit status %d", status);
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
