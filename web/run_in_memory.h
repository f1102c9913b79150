// One run of txt2pcx in the in-memory file system, as the page and the library make it:
// `txt2pcx diagram.txt diagram.<ext> [DEFFILE] [/i] [--paper=... ...]` started in
// /diagram, the program in a folder of its own beside its definition files, standard
// output taken into a file and read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "driver.h"

struct MemoryRun {
    int status = 0;
    std::string report;                 // the three size lines, or the error line, CR LF
    std::vector<std::uint8_t> picture;  // only from a run that finished it (status 0)
};

// The folder every run starts in; the text is diagram.txt there.
inline const char* const memoryRunFolder = "/diagram";

// Runs the program at programPath ("/txt2pcx/txt2pcx") over /diagram/diagram.txt.
// pictureName is "diagram.png", ".svg" or ".pcx"; an empty defFile takes the default
// beside the program; longOptions ("--paper=none") follow the other parameters. A host
// keeps definition files' fonts between runs.
MemoryRun runInMemory(const std::string& programPath, const std::string& pictureName, const std::string& defFile,
                      bool invert, const std::vector<std::string>& longOptions, Txt2pcxHost* host);
