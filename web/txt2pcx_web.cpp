// txt2pcx in the page: one run of the program over a text held in memory, in the
// in-memory file system, with standard output taken into a file the page reads back.
//
// The page makes the folder /diagram, writes the text to /diagram/diagram.txt and
// calls renderDiagram: that is the command line
// `txt2pcx diagram.txt diagram.<ext> DEFFILE [/i] [--paper=... ...]` started in
// /diagram, with the program and its definition files in /txt2pcx. Afterwards the
// report (the three size lines, or the error line, CR LF) and the picture's bytes are
// there to be taken until the next run.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "web/run_in_memory.h"

namespace {

MemoryRun lastRun;

}  // namespace

extern "C" {

// Runs txt2pcx once. pictureName is "diagram.png", ".svg" or ".pcx"; defFile is a
// definition file beside the program ("txt2pcx.def", "square.def"); longOptions are the
// long options of the picture's look ("--paper=none"), one a line. Returns the exit
// status; a picture is kept only from a run that finished it (status 0).
int renderDiagram(const char* pictureName, const char* defFile, int invert, const char* longOptions) {
    std::vector<std::string> options;
    for (const char* line = longOptions != nullptr ? longOptions : ""; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        if (end == nullptr) end = line + std::strlen(line);
        if (end != line) options.emplace_back(line, end);
        line = *end == '\n' ? end + 1 : end;
    }
    lastRun = MemoryRun{};
    lastRun =
        runInMemory("/txt2pcx/txt2pcx", pictureName, defFile != nullptr ? defFile : "", invert != 0, options, nullptr);
    return lastRun.status;
}

const char* reportText() { return lastRun.report.c_str(); }
const std::uint8_t* pictureBytes() { return lastRun.picture.data(); }
int pictureSize() { return static_cast<int>(lastRun.picture.size()); }

}  // extern "C"
