// The SVG writer: the document around the ink, the matching of each scanline's runs
// with the open ones, the text of a rectangle, and the cells drawn by their sets.
#include "picture/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The document goes to the file in blocks of this size.
constexpr std::size_t blockSize = 65536;
// The longest rectangle, "m-65535 -65535h65535v65535h-65535", is 34 characters.
constexpr std::size_t rectangleRoom = 40;
// A path ends once its data reach this length; libxml2, for one, refuses attribute
// values over 10 MB unless told otherwise.
constexpr std::size_t pathLimit = std::size_t{1} << 20;
// The cells noted before they are written: 512 KB. A marker's path takes at most about
// 12 characters a place, so one list never makes a path longer than pathLimit.
constexpr std::size_t placedLimit = 65536;
// The longest place in a marker's path, "l-65535 -65535".
constexpr std::size_t placeRoom = 16;

char* putNumber(char* at, std::int64_t value) { return std::to_chars(at, at + 24, value).ptr; }

// "m dx dy h w v h h -w" from the pen at x, y; the pen then stands at the bottom left.
char* putRectangle(char* at, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                   std::int64_t x, std::int64_t y) {
    const std::int64_t width = right - left;
    *at++ = 'm';
    at = putNumber(at, left - x);
    if (top - y >= 0) *at++ = ' ';
    at = putNumber(at, top - y);
    *at++ = 'h';
    at = putNumber(at, width);
    *at++ = 'v';
    at = putNumber(at, bottom - top);
    *at++ = 'h';
    *at++ = '-';
    return putNumber(at, width);
}

std::size_t idDigits(std::uint32_t value) {
    std::size_t digits = 1;
    while (value >= 36) {
        value /= 36;
        ++digits;
    }
    return digits;
}

// A marker's number as the end of its id: base 36, digits and lower-case letters.
std::string idNumber(std::uint32_t value) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 36]);
        value /= 36;
    } while (value != 0);
    return text;
}

// Text for an attribute or an element: the characters XML gives a meaning replaced,
// and the tab, which an attribute's value would turn into a blank.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;  // an attribute's tab would be read as a blank
        default: out += c;
        }
    }
    return out;
}

// The outline of a cell's ink (row y's dots in the bits of ink[y], dot x in bit x) as
// path data from 0 0: closed loops along the dots' edges, each with the ink on its
// right (clockwise on the screen), so that holes go the other way and fill as paper.
// Every boundary edge is taken once; where two loops touch at a corner either way of
// going on is right. The last side of each loop is left to the fill, which closes it.
// An "O" of 4 x 4 dots with a hole of 2 x 2 is "m0 0h4v4h-4m1-3v2h2v-2". The first move is
// left out of out, so that the outline can be placed from any pen: it is the returned
// start, and the pen ends at the returned end.
struct OutlineEnds {
    int startX = 0, startY = 0, endX = 0, endY = 0;
};

OutlineEnds traceOutline(const std::uint32_t* ink, std::uint32_t width, std::uint32_t height, std::string& out) {
    OutlineEnds ends;
    bool first = true;
    const auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < static_cast<int>(width) && y < static_cast<int>(height) &&
               ((ink[y] >> x) & 1u) != 0;
    };
    // The edges leaving each corner (x, y): 1 right, 2 down, 4 left, 8 up.
    constexpr int corners = (patternSetRowLimit + 1) * (patternSetRowLimit + 2);
    std::uint8_t leaving[corners] = {};
    const auto corner = [](int x, int y) { return y * (patternSetRowLimit + 2) + x; };
    for (int y = 0; y < static_cast<int>(height); ++y) {
        for (int x = 0; x < static_cast<int>(width); ++x) {
            if (!at(x, y)) continue;
            if (!at(x, y - 1)) leaving[corner(x, y)] |= 1;
            if (!at(x + 1, y)) leaving[corner(x + 1, y)] |= 2;
            if (!at(x, y + 1)) leaving[corner(x + 1, y + 1)] |= 4;
            if (!at(x - 1, y)) leaving[corner(x, y + 1)] |= 8;
        }
    }
    constexpr int stepX[9] = {0, 1, 0, 0, -1, 0, 0, 0, 0};
    constexpr int stepY[9] = {0, 0, 1, 0, 0, 0, 0, 0, -1};
    int penX = 0;
    int penY = 0;
    char text[24];
    const auto put = [&](char command, int value) {
        out += command;
        out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    for (int startY = 0; startY <= static_cast<int>(height); ++startY) {
        for (int startX = 0; startX <= static_cast<int>(width); ++startX) {
            while (leaving[corner(startX, startY)] != 0) {
                // A loop: runs of edges of one direction become one side.
                if (first) {
                    ends.startX = startX;
                    ends.startY = startY;
                    first = false;
                } else {
                    out += 'm';
                    out.append(text, std::to_chars(text, text + sizeof text, startX - penX).ptr);
                    if (startY - penY >= 0) out += ' ';
                    out.append(text, std::to_chars(text, text + sizeof text, startY - penY).ptr);
                }
                int x = startX;
                int y = startY;
                int direction = 0;
                int length = 0;
                for (;;) {
                    std::uint8_t& edges = leaving[corner(x, y)];
                    if (edges == 0) break;  // back at the start: the last side is the fill's
                    // Go on straight where the edge is there, else take the lowest.
                    const int next = (edges & direction) != 0 ? direction : (edges & -edges);
                    edges = static_cast<std::uint8_t>(edges & ~next);
                    if (next != direction && length != 0) {
                        put(direction == 1 || direction == 4 ? 'h' : 'v',
                            direction == 1 || direction == 2 ? length : -length);
                        length = 0;
                    }
                    direction = next;
                    ++length;
                    x += stepX[next];
                    y += stepY[next];
                }
                // The side still open ends at the start: the fill closes it. The pen
                // stands where the last side written ended.
                penX = x - stepX[direction] * length;
                penY = y - stepY[direction] * length;
            }
        }
    }
    ends.endX = penX;
    ends.endY = penY;
    return ends;
}

// "m dx dy" from the pen at x, y to to x, to y.
char* putMove(char* at, std::int64_t toX, std::int64_t toY, std::int64_t x, std::int64_t y) {
    *at++ = 'm';
    at = putNumber(at, toX - x);
    if (toY - y >= 0) *at++ = ' ';
    return putNumber(at, toY - y);
}

}  // namespace

void SvgWriter::open(const std::string& svgName, const std::string& textName, const ImageDescription& image) {
    file.create(svgName, textName);
    widthDots = image.widthDots;
    heightDots = image.heightDots;
    // The dots the ink draws: the characters', unless their colour is "none" and the
    // paper's is not (/i with --paper=none); then the paper's dots, and no rectangle
    // below them that would show through the characters.
    const PictureLook& look = image.look;
    const bool clearInk = !look.schemeAuto && svgColour(look, image.inkDot) == "none";
    inkDot = clearInk ? 1 - image.inkDot : image.inkDot;
    flip = inkDot != 0 ? 0 : 0xFFu;
    startInRun = flip != 0 && widthDots % 8 != 0 ? 1 : 0;
    scanline = 0;
    // Runs are at least one ink dot apart; under flip the first may be an empty one
    // in the fill, which endLine drops.
    const std::size_t runLimit = (std::size_t{widthDots} + 1) / 2 + 1;
    openRuns.assign(runLimit, InkRun{});
    lineRuns.assign(runLimit, InkRun{});
    openFirst = 0;
    openCount = 0;
    block.assign(blockSize, 0);
    blockUsed = 0;
    inPath = false;
    shapes.clear();
    shapeOutlines.clear();
    placed.assign(placedLimit, 0);
    placedCount = 0;
    markers = 0;
    cellsByShape = false;
    // The ids: a letter, then three digits or letters, from the document's key.
    static const char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint64_t key = image.look.documentKey;
    idPrefix[0] = static_cast<char>('a' + key % 26);
    key /= 26;
    for (int k = 1; k < 4; ++k, key /= 36) idPrefix[k] = letters[key % 36];
    idPrefix[4] = 0;

    char size[128];
    std::snprintf(size, sizeof size, " width=\"%upx\" height=\"%upx\" viewBox=\"0 0 %u %u\"", widthDots, heightDots,
                  widthDots, heightDots);
    std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
    head += size;
    head += " shape-rendering=\"crispEdges\"";
    // The ink's colour is the document's own fill, which its paths and markers take.
    if (look.schemeAuto)
        head += std::string(" class=\"") + idPrefix + "\"";
    else
        head += " fill=\"" + svgColour(look, inkDot) + "\"";
    if (!look.title.empty()) head += " role=\"img\" aria-label=\"" + escaped(look.title) + "\"";
    head += ">\n";
    if (!look.title.empty()) head += "<title>" + escaped(look.title) + "</title>\n";
    const std::string paper = svgColour(look, 1 - inkDot);
    if (look.schemeAuto) {
        // Dark ink on a light page, light ink on a dark one; no paper. The rule names
        // this document alone, also where the SVG is part of a page.
        const std::string self = std::string(".") + idPrefix;
        head += "<style>" + self + "{fill:#000}@media (prefers-color-scheme:dark){" + self + "{fill:#fff}}</style>\n";
    } else if (paper != "none" && !clearInk) {
        std::snprintf(size, sizeof size, "<rect width=\"%u\" height=\"%u\" fill=\"", widthDots, heightDots);
        head += size + paper + "\"/>\n";
    }
    // The document's start in one write, as the PCX header.
    putText(head);
    flushBlock();
}

// Both lists run from right to left, so one walk matches them: of two runs that differ,
// the one whose right edge lies further right can match nothing later in the other list.
// The run matching nothing above begins a rectangle (its top, this scanline, is set
// already); the open run matching nothing below ends its rectangle here.
void SvgWriter::endLine(SvgLine line) {
    if (line.inRun != 0) line.turnAt(0);  // a run that reaches the first dot
    std::uint32_t first = 0;
    if (line.count > 0 && line.runs[0].left == line.runs[0].right) first = 1;
    InkRun* const below = line.runs;
    const InkRun* const above = openRuns.data();
    std::uint32_t i = openFirst;
    const std::uint32_t aboveEnd = openFirst + openCount;
    std::uint32_t j = first;
    while (i < aboveEnd && j < line.count) {
        if (above[i].right == below[j].right && above[i].left == below[j].left) {
            below[j].top = above[i].top;
            ++i;
            ++j;
        } else if (above[i].right > below[j].right) {
            writeRectangle(above[i++], scanline);
        } else if (above[i].right < below[j].right) {
            ++j;
        } else {
            writeRectangle(above[i++], scanline);
            ++j;
        }
    }
    while (i < aboveEnd) writeRectangle(above[i++], scanline);
    std::swap(openRuns, lineRuns);
    openFirst = first;
    openCount = line.count - first;
    ++scanline;
}

void SvgWriter::close() {
    const InkRun* const runs = openRuns.data();
    for (std::uint32_t i = openFirst; i < openFirst + openCount; ++i) writeRectangle(runs[i], scanline);
    openCount = 0;
    writePlacedCells();
    endPath();
    putText("</svg>\n", 7);
    flushBlock();
    file.close();
}

// The stretches lie from index top to widthCells, the rightmost last; a stretch of n
// cells whose rightmost cell is c covers cells c - n + 1 .. c.
void SvgWriter::takeCells(ScanlinePacker& packer, std::uint32_t top) {
    const CellFont& font = *packer.font;
    if (shapes.empty()) {
        // The cells drawn by their sets are packed as this set instead: every row paper.
        shapes.assign(packer.setRows.size(), SvgSetShape{});  // the font's sets, then letters
        const PatternRow marker = PatternRow{1} << font.dotWidth;
        paperSet.assign(patternSetRowLimit + 1, 0);
        for (std::uint32_t r = 0; r < font.dotHeight; ++r) paperSet[r] = inkDot != 0 ? marker : 2 * marker - 1;
        cellsByShape = font.dotWidth > 0 && font.dotHeight > 0;
    }
    if (!cellsByShape) return;
    const PatternRow** const sets = packer.cellSets.data();
    const std::uint16_t* const counts = packer.stretchCells.data();
    const std::uint16_t* const numbers = packer.stretchSets.data();
    std::uint32_t right = packer.widthCells;
    for (std::uint32_t i = packer.widthCells; i >= top; --i) {
        const std::uint32_t count = counts[i];
        right -= count;
        const std::uint16_t number = numbers[i];
        SvgSetShape& shape = shapes[number];
        if (shape.kind == SvgSetShape::Kind::runs) continue;
        if (shape.kind == SvgSetShape::Kind::unknown &&
            shapeOf(font, number, packer.setRows[number]).kind != SvgSetShape::Kind::placed)
            continue;
        const PlacedCell row = PlacedCell{number} << 32 | PlacedCell{scanline} << 16;
        for (std::uint32_t c = right; c < right + count; ++c) {
            if (placedCount == placed.size()) writePlacedCells();
            placed[placedCount++] = row | PlacedCell{c * font.dotWidth};
        }
        sets[i] = paperSet.data();
    }
}

// The set's rows as the packer draws them (blankRow after the set's end): its runs of
// ink merged down the rows while they start and end alike, as endLine merges them, for
// its kind; and the outline of its ink, which draws it.
SvgSetShape& SvgWriter::shapeOf(const CellFont& font, std::uint16_t number, const PatternRow* rows) {
    SvgSetShape& shape = shapes[number];
    std::size_t end = 0;  // the 0 that ends the set
    while (rows[end] != 0) ++end;
    std::uint32_t rectCount = 0;
    CellRect open[16];  // runs of the row above; a row of 31 dots has at most 16
    std::size_t openRunCount = 0;
    bool touchesEdge = false;
    std::uint32_t inkRows[patternSetRowLimit] = {};  // bit x: dot x is ink
    const auto finish = [&](const CellRect& run, std::uint32_t bottom) {
        touchesEdge =
            touchesEdge || run.left == 0 || run.right == font.dotWidth || run.top == 0 || bottom == font.dotHeight;
        ++rectCount;
    };
    for (std::uint32_t r = 0; r < font.dotHeight; ++r) {
        const PatternRow value = r < end ? rows[r] : font.blankRow;
        CellRect runs[16];
        std::size_t runCount = 0;
        for (std::uint32_t x = 0; x < font.dotWidth;) {
            const auto inkAt = [&](std::uint32_t at) { return ((value >> (font.dotWidth - 1 - at)) & 1u) == inkDot; };
            if (!inkAt(x)) {
                ++x;
                continue;
            }
            const std::uint32_t left = x;
            while (x < font.dotWidth && inkAt(x)) inkRows[r] |= 1u << x++;
            runs[runCount++] = CellRect{static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(x),
                                        static_cast<std::uint8_t>(r), 0};
        }
        for (std::size_t k = 0; k < openRunCount; ++k) {
            bool goesOn = false;
            for (std::size_t m = 0; m < runCount; ++m) {
                if (runs[m].left == open[k].left && runs[m].right == open[k].right) {
                    runs[m].top = open[k].top;
                    goesOn = true;
                }
            }
            if (!goesOn) finish(open[k], r);
        }
        std::copy(runs, runs + runCount, open);
        openRunCount = runCount;
    }
    for (std::size_t k = 0; k < openRunCount; ++k) finish(open[k], font.dotHeight);
    // Letter-like: clear of its cell's edges, so that it does not run on into its
    // neighbours' rectangles, or in four pieces or more. Chosen by measurement on the
    // real diagrams (docs/DESIGN.md): drawing every cell with ink by its set made them
    // 11 % larger, since the lines of boxes and trees are cheaper as rectangles.
    shape.kind =
        rectCount > 0 && (!touchesEdge || rectCount >= 4) ? SvgSetShape::Kind::placed : SvgSetShape::Kind::runs;
    if (shape.kind == SvgSetShape::Kind::runs) return shape;  // drawn by its runs: no outline
    shape.firstChar = static_cast<std::uint32_t>(shapeOutlines.size());
    const OutlineEnds ends = traceOutline(inkRows, font.dotWidth, font.dotHeight, shapeOutlines);
    shape.outlineLength = static_cast<std::uint32_t>(shapeOutlines.size()) - shape.firstChar;
    shape.startX = static_cast<std::uint8_t>(ends.startX);
    shape.startY = static_cast<std::uint8_t>(ends.startY);
    shape.endX = static_cast<std::uint8_t>(ends.endX);
    shape.endY = static_cast<std::uint8_t>(ends.endY);
    return shape;
}

// Set by set: a marker where its definition (once) and one path through the places are
// shorter than the set's outline at every place, and those outlines otherwise.
void SvgWriter::writePlacedCells() {
    std::sort(placed.begin(), placed.begin() + static_cast<std::ptrdiff_t>(placedCount));
    const std::string prefix = idPrefix;
    for (std::size_t first = 0; first < placedCount;) {
        const auto number = static_cast<std::uint16_t>(placed[first] >> 32);
        std::size_t last = first + 1;
        while (last < placedCount && static_cast<std::uint16_t>(placed[last] >> 32) == number) ++last;
        SvgSetShape& shape = shapes[number];
        const std::size_t count = last - first;
        const std::size_t idLength = prefix.size() + idDigits(shape.marker != 0 ? shape.marker - 1 : markers);
        const std::size_t inPlace = count * (shape.outlineLength + 8);
        const std::size_t definition =
            shape.marker != 0 ? 0
                              : sizeof "<marker id=\"\"><path d=\"\"/></marker>\n" - 1 + idLength + shape.outlineLength;
        // The first marker brings the style that lets markers draw beyond 3 x 3 dots; a
        // marker ends the path of rectangles, which a new one continues.
        const std::size_t style =
            markers == 0 ? sizeof "<style>[id^=]{overflow:visible}</style>\n" - 1 + prefix.size() : 0;
        const std::size_t byMarker = style + (inPath ? sizeof "\"/>\n<path d=\"" - 1 : 0) + definition +
                                     sizeof "<path fill=\"none\" marker-mid=\"url(#)\" d=\"M0 0h0\"/>\n" - 1 +
                                     idLength + count * 6;
        if (byMarker >= inPlace) {
            for (std::size_t k = first; k < last; ++k)
                writeOutline(shape, static_cast<std::uint32_t>(placed[k] & 0xFFFFu),
                             static_cast<std::uint32_t>((placed[k] >> 16) & 0xFFFFu));
            first = last;
            continue;
        }
        endPath();
        if (markers == 0) putText("<style>[id^=" + prefix + "]{overflow:visible}</style>\n");
        if (shape.marker == 0) {
            shape.marker = ++markers;
            putText("<marker id=\"" + prefix + idNumber(shape.marker - 1) + "\"><path d=\"");
            char* const begin = reserve(placeRoom);
            blockUsed += static_cast<std::size_t>(putMove(begin, shape.startX, shape.startY, 0, 0) - begin);
            putText(shapeOutlines.data() + shape.firstChar, shape.outlineLength);
            putText("\"/></marker>\n");
        }
        putText("<path fill=\"none\" marker-mid=\"url(#" + prefix + idNumber(shape.marker - 1) + ")\" d=\"M0 0");
        std::int64_t x = 0;
        std::int64_t y = 0;
        for (std::size_t k = first; k < last; ++k) {
            const auto left = static_cast<std::int64_t>(placed[k] & 0xFFFFu);
            const auto top = static_cast<std::int64_t>((placed[k] >> 16) & 0xFFFFu);
            char* const begin = reserve(placeRoom);
            char* at = begin;
            if (top == y) {
                *at++ = 'h';
                at = putNumber(at, left - x);
            } else {
                *at++ = 'l';
                at = putNumber(at, left - x);
                if (top - y >= 0) *at++ = ' ';
                at = putNumber(at, top - y);
            }
            blockUsed += static_cast<std::size_t>(at - begin);
            x = left;
            y = top;
        }
        putText("h0\"/>\n", 6);
        first = last;
    }
    placedCount = 0;
}

// The path of rectangles and outlines, begun where none is open: its pen at 0, 0.
void SvgWriter::openPath() {
    if (inPath) return;
    putText("<path d=\"", 9);
    inPath = true;
    pathLength = 0;
    penX = 0;
    penY = 0;
}

// The rectangle from its top left corner, "m dx dy h w v h h -w", the move relative to
// where the last one ended. A rectangle of 3 x 2 dots at 5, 4 after one that ended at
// 9, 4 is "m-4 0h3v2h-3", and leaves the pen at 5, 6.
void SvgWriter::writeRectangle(const InkRun& run, std::uint32_t bottom) {
    openPath();
    char* const begin = reserve(rectangleRoom);
    char* const at = putRectangle(begin, run.left, run.top, run.right, bottom, penX, penY);
    blockUsed += static_cast<std::size_t>(at - begin);
    pathLength += static_cast<std::size_t>(at - begin);
    penX = run.left;
    penY = bottom;
    if (pathLength >= pathLimit) endPath();
}

// The set's outline with its cell's top left at left, top, into the path of rectangles.
void SvgWriter::writeOutline(const SvgSetShape& shape, std::uint32_t left, std::uint32_t top) {
    openPath();
    char* const begin = reserve(placeRoom);
    char* const at = putMove(begin, left + shape.startX, top + shape.startY, penX, penY);
    blockUsed += static_cast<std::size_t>(at - begin);
    putText(shapeOutlines.data() + shape.firstChar, shape.outlineLength);
    pathLength += static_cast<std::size_t>(at - begin) + shape.outlineLength;
    penX = left + shape.endX;
    penY = top + shape.endY;
    if (pathLength >= pathLimit) endPath();
}

void SvgWriter::endPath() {
    if (!inPath) return;
    putText("\"/>\n", 4);
    inPath = false;
}

char* SvgWriter::reserve(std::size_t length) {
    if (block.size() - blockUsed < length) flushBlock();
    return block.data() + blockUsed;
}

void SvgWriter::putText(const char* text, std::size_t length) {
    // A text longer than the block (a long title) goes straight to the file.
    if (length > block.size()) {
        flushBlock();
        file.write(text, length);
        return;
    }
    std::memcpy(reserve(length), text, length);
    blockUsed += length;
}

void SvgWriter::flushBlock() {
    file.write(block.data(), blockUsed);
    blockUsed = 0;
}

std::uint64_t svgDocumentKey(std::uint64_t textHash, const CellFont& font, const PictureLook& look) {
    constexpr std::uint64_t prime = 0x100000001B3u;
    std::uint64_t hash = textHash;
    const auto add = [&](std::uint64_t value) { hash = (hash ^ value) * prime; };
    add(font.dotWidth << 8 | font.dotHeight);
    add(font.blankRow);
    for (const PatternSet& set : font.patternSetTable)
        for (const PatternRow row : set.rows) add(row);
    for (const std::uint16_t number : font.codeMap) add(number);
    for (const char c : svgColour(look, 0) + "/" + svgColour(look, 1) + (look.schemeAuto ? "/auto" : "") + look.title)
        add(static_cast<unsigned char>(c));
    // The bits mixed down into the few that name the ids.
    return hash ^ hash >> 29 ^ hash >> 47;
}
