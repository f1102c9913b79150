// The spine of txt2pcx: names, parameters, and the phases in their fixed order.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "font/cell_font.h"
#include "render/canvas_geometry.h"

// What a host that runs the program many times in one process (the library in web/)
// keeps between runs: the fonts of the definition files loaded so far, by the file's
// full path and invert, which a run takes in place of reading the file again (the host
// never changes a file whose font it keeps); and the last run's measured sizes, which
// stay zero when the run ended before measuring.
struct Txt2pcxHost {
    std::map<std::string, CellFont> keptFonts;
    CanvasGeometry geometry;
};

// Runs the whole program and returns its exit status.
int runTxt2pcx(int argc, char** argv, Txt2pcxHost* host = nullptr);
