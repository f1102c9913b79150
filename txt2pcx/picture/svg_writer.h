// The SVG writer: the same picture as the PCX file, as an SVG 1.1 document of integer
// rectangles, written as the scanlines come. The paper is one rectangle; the ink (the
// dots of value inkDot) takes the document's own fill, and is drawn in two ways.
//
// Cells that draw a letter-like picture (one that touches no edge of its cell, or
// takes four rectangles or more) are drawn by their pattern set, as the outline of its
// ink: each such set that occurs often enough is defined once as a marker, and one path
// with a vertex at every place the set is drawn shows it there (a marker at each
// vertex). The packer hands the stretches of each band row to takeCells, which notes
// where these cells are and puts them back as a set of paper rows. The notes are kept
// in one list of fixed size; when it is full, and at the end, they are written set by
// set, each set as a marker or, where that would be longer, as its outline in place. On
// the 113 real diagrams this made the documents 3.1 times smaller than rectangles alone
// (docs/DESIGN.md has the figures).
//
// Everything else is one path of rectangles, each made of the runs of ink that have
// the same start and end in consecutive scanlines. A scanline's bytes arrive from right
// to left, as the packer makes them, and the line state finds the ink runs in them;
// when the scanline ends, its runs are matched with those still open from the scanline
// above: a run that continues one extends its rectangle, and a rectangle that does not
// continue is written out at once. Memory stays the same whatever the picture's height:
// two scanlines' runs, the list of cells, the sets' shapes and one block of text.
//
// The file, for a picture of 16 x 8 dots with white paper and no letter:
//   <svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="16px" height="8px"
//        viewBox="0 0 16 8" shape-rendering="crispEdges" fill="#000">  (one line)
//   <rect width="16" height="8" fill="#fff"/>
//   <path d="m11 1h3v2h-3m-9-2h3v6h-3"/>
//   </svg>
// A rectangle of w x h dots at x, y is "m dx dy h w v h h -w": a move from where the
// one before ended (its bottom left corner, or 0 0 for the first of a path) to its top
// left corner, then three sides; filling closes the fourth. Numbers are separated by
// a blank only where no command letter or minus sign does it. A path ends after about
// a megabyte, and the next rectangle starts a new one, so that no attribute grows
// beyond what XML readers accept by default. A picture without ink has no path.
//
// A set drawn as a marker, with the document's ids beginning "k3f9" (the same for every
// run on the same text and look):
//   <style>[id^=k3f9]{overflow:visible}</style>            (before the first marker)
//   <marker id="k3f90"><path d="m6 0h4v12h4v2h-12v-2h4v-8h-2v-2h2"/></marker>  (a "1")
//   <path fill="none" marker-mid="url(#k3f90)" d="M0 0l16 0h48l-32 16h0"/>
// The path's first vertex (0 0) and its last (the place before it again) carry no
// marker; every one between is a place where the set is drawn, its cell's top left.
//
// Options of the look (picture/picture_look.h): the colours are the paper rectangle's
// fill (no rectangle for "none") and the document's; a title is the document's <title>
// and its aria-label; the scheme "auto" leaves the paper out and colours the document by
// a rule that follows prefers-color-scheme.
#pragma once
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/scanline_packer.h"
#include "picture/image_description.h"
#include "picture/picture_file.h"

// Ink dots left .. right - 1 of one scanline, part of a rectangle begun in scanline top.
// 16 bits each: a picture has at most 65535 dots each way.
struct InkRun {
    std::uint16_t left = 0;
    std::uint16_t right = 0;
    std::uint16_t top = 0;
};

// The run state of one scanline: its ink runs, found right to left. A dot edge is the
// coordinate between two dots: edge x has dot x - 1 on its left and dot x on its right.
struct SvgLine {
    InkRun* runs = nullptr;  // the runs found so far, the rightmost first
    std::uint32_t count = 0;
    std::uint32_t edge = 0;      // the right edge of the next byte to come
    std::uint32_t runRight = 0;  // while inRun: the right edge of the run being followed
    std::uint32_t top = 0;       // this scanline
    std::uint32_t flip = 0;      // 0xFF when the ink dots are 0: every byte is flipped first
    std::uint32_t inRun = 0;     // 1 while the dot right of edge is ink

    // The next byte of the scanline, the rightmost first; its dots are edge - 8 ..
    // edge - 1, the leftmost in the top bit. A run starts or ends only where a dot
    // differs from the one on its right: t has bit i set where bit i differs from bit
    // i - 1 (bit -1 being the dot right of the byte), and each such bit is a run's
    // edge at edge - i. 0x3C after a paper dot is t = 0x44: a run from edge - 2 leftwards
    // to edge - 6. The rest of the byte costs nothing. The run-finding loop:
    // scripts/bench.sh measures it; benchmark any change.
    void putByte(std::uint8_t b) {
        const std::uint32_t dots = b ^ flip;
        std::uint32_t t = (dots ^ ((dots << 1) | inRun)) & 0xFFu;
        while (t != 0) {
            turnAt(edge - static_cast<std::uint32_t>(std::countr_zero(t)));
            t &= t - 1;
        }
        edge -= 8;
    }

    // The same as count calls of putByte(b): after the first byte, a byte of all paper
    // or all ink dots has no edge inside, nor between its copies.
    void putRepeated(std::uint8_t b, std::uint32_t count) {
        if (count == 0) return;
        putByte(b);
        const std::uint32_t dots = b ^ flip;
        if (dots == 0 || dots == 0xFFu) {
            edge -= 8 * (count - 1);
            return;
        }
        for (std::uint32_t k = 1; k < count; ++k) putByte(b);
    }

    // A run edge at x: the run being followed ends there, or a new one begins.
    void turnAt(std::uint32_t x) {
        if (inRun != 0) {
            runs[count++] = InkRun{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(runRight),
                                   static_cast<std::uint16_t>(top)};
        } else {
            runRight = x;
        }
        inRun ^= 1u;
    }
};

// A cell drawn by its set: where it is, sortable by set first. 16 bits each way.
using PlacedCell = std::uint64_t;  // set << 32 | top << 16 | left

// What the writer knows of one pattern set.
struct SvgSetShape {
    enum class Kind : std::uint8_t { unknown, runs, placed };
    Kind kind = Kind::unknown;
    std::uint32_t marker = 0;         // 1 + its marker's number, 0 while it has none
    std::uint32_t firstChar = 0;      // its outline, a marker's path data:
    std::uint32_t outlineLength = 0;  //   shapeOutlines[firstChar .. + outlineLength)
    std::uint8_t startX = 0;          // where the outline starts, and where its pen ends,
    std::uint8_t startY = 0;          //   from the cell's top left
    std::uint8_t endX = 0;
    std::uint8_t endY = 0;
};

// A run of ink in a cell, and the rectangle it grows into: dots from the cell's top left.
struct CellRect {
    std::uint8_t left, right, top, bottom;
};

struct SvgWriter {
    PictureFile file;
    std::uint32_t widthDots = 0;
    std::uint32_t heightDots = 0;
    std::uint32_t flip = 0;
    std::uint32_t inkDot = 1;
    // The first scanline's state: under flip the fill dots right of widthDots read as
    // ink, so a scanline starts inside a run whose right edge is widthDots.
    std::uint32_t startInRun = 0;
    std::uint32_t scanline = 0;  // the next scanline to end
    // The runs still open (their rectangles go on), and the runs of the scanline being
    // made; they trade places at the end of each scanline.
    std::vector<InkRun> openRuns;
    std::uint32_t openFirst = 0;  // 1 when the scanline's first run was an empty one
    std::uint32_t openCount = 0;
    std::vector<InkRun> lineRuns;
    // The document text, written to the file when full.
    std::vector<char> block;
    std::size_t blockUsed = 0;
    // The path of rectangles being written: its length so far, and where the last
    // rectangle ended.
    bool inPath = false;
    std::size_t pathLength = 0;
    std::uint32_t penX = 0;
    std::uint32_t penY = 0;
    // The cells drawn by their sets (takeCells): the sets' shapes, found when each is
    // first drawn, and the list of places not yet written.
    std::vector<SvgSetShape> shapes;
    std::string shapeOutlines;
    std::vector<PlacedCell> placed;
    std::size_t placedCount = 0;
    std::uint32_t markers = 0;
    bool cellsByShape = false;         // whether cells may be drawn by their sets at all
    std::vector<PatternRow> paperSet;  // what such cells are packed as
    char idPrefix[5] = {};             // the document's ids begin so

    // Creates the file and writes the document up to the paper rectangle, with
    // currentFileName naming the SVG file; then names the text file again.
    void open(const std::string& svgName, const std::string& textName, const ImageDescription& image);

    // The next scanline, without runs; the caller puts its bytes into it from the right
    // and hands it to endLine.
    SvgLine beginLine() {
        return SvgLine{lineRuns.data(), 0, 8 * ((widthDots + 7) / 8), widthDots, scanline, flip, startInRun};
    }
    // Matches the scanline's runs with the open ones and writes the rectangles that end.
    void endLine(SvgLine line);
    // A scanline the same as the one ended last: every open run goes on, none ends.
    void repeatLine() { ++scanline; }
    // The band row about to be packed, whose top scanline is the next: notes its
    // letter-like cells and has them packed as paper.
    void takeCells(ScanlinePacker& packer, std::uint32_t top);
    // Writes the rectangles still open and the cells noted, ends the document and
    // closes the file.
    void close();

    // The shape of set number of the packer's font: its kind, and its rectangles.
    // rows: the set's rows up to the 0 that ends them (a font's set, or a fallback letter's
    // cell, as the packer numbers them).
    SvgSetShape& shapeOf(const CellFont& font, std::uint16_t number, const PatternRow* rows);
    // Writes the cells noted, set by set, and empties the list.
    void writePlacedCells();
    // The rectangle of run from its top down to the edge bottom, into the path.
    void openPath();
    void writeRectangle(const InkRun& run, std::uint32_t bottom);
    // The outline of a set drawn in place, its cell's top left at left, top.
    void writeOutline(const SvgSetShape& shape, std::uint32_t left, std::uint32_t top);
    void endPath();
    void putText(const char* text, std::size_t length);
    void putText(const std::string& text) { putText(text.data(), text.size()); }
    // Room for length more characters in the block.
    char* reserve(std::size_t length);
    void flushBlock();
};

// The key of a document's ids (PictureLook::documentKey): from the hash of its text,
// the font's pattern sets and the look, so that two pictures on one page share ids
// only where they are the same picture.
std::uint64_t svgDocumentKey(std::uint64_t textHash, const CellFont& font, const PictureLook& look);
