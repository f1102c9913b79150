// Micro-benchmarks of the three hot loops of txt2pcx: stamping glyphs into the band
// ring, packing a band row into scanlines, run-length encoding a scanline. Each reports
// bytes of output per second: cell sums written for stamping, scanline bytes (before
// encoding) for packing and for encoding. The image goes to /dev/null. And loading each
// shipped definition file, which a small diagram's run spends most of its own time on:
// bytes of the file per second, warm (the file in the page cache, the heap reused).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/band_ring.h"
#include "render/canvas_geometry.h"
#include "font/cell_font.h"
#include "fatal_error.h"
#include "tests/support/packing_rig.h"

namespace {

constexpr std::uint32_t widthCells = 8000;  // the largest workload's line

std::uint32_t nextRandom(std::uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// 256 sets of dotHeight rows of dotWidth random dots; code k draws set k, set 0 blank.
CellFont randomFont(unsigned dotWidth, unsigned dotHeight) {
    CellFont font;
    std::uint32_t seed = 42;
    font.dotWidth = dotWidth;
    font.dotHeight = dotHeight;
    font.blankRow = PatternRow{1} << dotWidth;
    font.patternSetTable.resize(256);
    for (unsigned set = 0; set < 256; ++set) {
        for (unsigned r = 0; r < dotHeight; ++r) {
            const PatternRow dots = set == 0 ? 0 : nextRandom(seed) & ((PatternRow{1} << dotWidth) - 1);
            font.patternSetTable[set].rows.push_back(font.blankRow | dots);
        }
        font.patternSetTable[set].rows.push_back(0);
        font.codeMap[set] = static_cast<std::uint16_t>(set);
    }
    return font;
}

// A band row like a diagram's: stretches of blank cells between strokes and labels.
std::vector<CellCode> diagramRow() {
    std::vector<CellCode> row(widthCells + 1, 0);
    std::uint32_t seed = 7;
    for (std::uint32_t c = 1; c <= widthCells;) {
        const std::uint32_t blank = nextRandom(seed) % 24;
        const std::uint32_t drawn = nextRandom(seed) % 12;
        c += blank;
        for (std::uint32_t k = 0; k < drawn && c <= widthCells; ++k, ++c)
            row[c] = static_cast<CellCode>(1 + nextRandom(seed) % 255);
    }
    return row;
}

void stamping(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));  // glyphs of side x side cells
    FontExtent extent;
    extent.xMin = extent.yMin = static_cast<std::int8_t>(-(side / 2));
    extent.xMax = extent.yMax = static_cast<std::int8_t>(side - 1 - side / 2);
    Glyph glyph{extent.xMin, extent.xMax, extent.yMin, extent.yMax,
                std::vector<CellCode>(static_cast<std::size_t>(side * side), 3)};
    BandRing ring;
    const std::uint32_t characters = widthCells / 2;
    createBandRing(ring, characters + static_cast<std::uint32_t>(side), extent);
    for (auto _ : state) {
        for (std::uint32_t j = 0; j < characters; ++j) stampGlyph(ring, glyph, 1 - extent.xMin + static_cast<int>(j));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * characters * side * side * 2);
    state.SetLabel(std::to_string(side) + "x" + std::to_string(side) + " glyphs, pitch 1");
}

void packing(benchmark::State& state) {
    const auto dotWidth = static_cast<unsigned>(state.range(0));
    PackingRig setUp("/dev/null", randomFont(dotWidth, 8), widthCells, 1);
    const std::vector<CellCode> row = diagramRow();
    for (auto _ : state) setUp.packBandRow(row.data());
    setUp.writer.close();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * setUp.writer.bytesPerLine * 8);
    state.SetLabel(std::to_string(dotWidth) + "-dot cells, 8 rows, 8000 cells");
}

void encoding(benchmark::State& state) {
    PackingRig setUp("/dev/null", randomFont(8, 1), widthCells, 1);
    // The scanline of a diagram's band row: its bytes, as the packer would make them.
    const std::vector<CellCode> row = diagramRow();
    std::vector<std::uint8_t> scanline;
    for (std::uint32_t c = 1; c <= widthCells; ++c)
        scanline.push_back(static_cast<std::uint8_t>(setUp.font.patternSetTable[row[c]].rows[0]));
    PcxWriter& writer = setUp.writer;
    for (auto _ : state) {
        RunEncoder line = writer.beginLine();
        for (auto b = scanline.rbegin(); b != scanline.rend(); ++b) line.putByte(*b);
        writer.endLine(line);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * scanline.size());
    writer.close();
    state.SetLabel("8000-byte diagram scanline, one write each");
}

void loading(benchmark::State& state, const char* name) {
    const std::string path = std::string(TXT2PCX_SOURCE_DIR "/txt2pcx/") + name;
    std::int64_t size = 0;
    for (auto _ : state) {
        CellFont font;
        loadCellFont(path, false, font);
        size = static_cast<std::int64_t>(font.patternSetTable.size());
        benchmark::DoNotOptimize(font);
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) {
        std::fseek(file, 0, SEEK_END);
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * std::ftell(file));
        std::fclose(file);
    }
    state.SetLabel(std::string(name) + ", " + std::to_string(size) + " sets");
}

BENCHMARK(stamping)->Arg(1)->Arg(3);
BENCHMARK(packing)->Arg(1)->Arg(5)->Arg(8)->Arg(9)->Arg(12)->Arg(16);
BENCHMARK(encoding);
BENCHMARK_CAPTURE(loading, default, "txt2pcx.def");
BENCHMARK_CAPTURE(loading, square, "square.def");

}  // namespace

BENCHMARK_MAIN();
