// txt2pcx as a library (the npm package): the text and the definition file come from
// memory, every definition file's font is kept between renders, and a render gives
// the picture's bytes, its size in dots and characters and the report lines. The
// package puts the shipped definition files beside the program as it starts.
//
// A render is the command line `txt2pcx diagram.txt diagram.<ext> [DEFFILE] [/i]` in
// the in-memory file system, so its report, error line, exit status and picture are
// the program's own. A shipped definition file is named as the command line names it,
// beside the program in /txt2pcx; a definition file given as bytes is written once into
// a folder of its own, /definitions/N/definition.def, beside a program of that folder,
// so that its error line names "definition.def" and its path stands for its bytes.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "driver.h"
#include "web/run_in_memory.h"

namespace {

struct Library {
    Txt2pcxHost host;
    // The folder of each definition file given as bytes, by its bytes.
    std::map<std::string, std::string> definitionFolders;
    MemoryRun lastRun;
    CanvasGeometry lastGeometry;
};

Library library;

// Kept fonts and folders are dropped together past this many definition files given
// as bytes, so that a host that makes new ones without end does not fill the memory.
constexpr std::size_t keptDefinitionLimit = 64;

bool writeFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// The program's path for a definition file given as bytes: the file is written the first
// time these bytes come.
std::string programForDefinition(const std::uint8_t* bytes, std::size_t size) {
    std::string content(reinterpret_cast<const char*>(bytes), size);
    auto folder = library.definitionFolders.find(content);
    if (folder == library.definitionFolders.end()) {
        if (library.definitionFolders.size() >= keptDefinitionLimit) {
            for (const auto& [bytes, kept] : library.definitionFolders) {
                unlink((kept + "/definition.def").c_str());
                rmdir(kept.c_str());
            }
            library.definitionFolders.clear();
            library.host.keptFonts.clear();
        }
        static unsigned long long next = 0;
        const std::string path = "/definitions/" + std::to_string(next++);
        mkdir("/definitions", 0777);
        mkdir(path.c_str(), 0777);
        writeFile(path + "/definition.def", bytes, size);
        folder = library.definitionFolders.emplace(std::move(content), path).first;
    }
    return folder->second + "/txt2pcx";
}

}  // namespace

extern "C" {

// Renders one text. format is "png", "svg" or "pcx". With definitionSize below 0 the
// definition file is definitionName beside the program (empty: the default), else the
// definitionSize bytes at definition. Returns the exit status; the results are there
// to be taken until the next render.
int txt2pcxRender(const std::uint8_t* text, int textSize, const char* format, const char* definitionName,
                  const std::uint8_t* definition, int definitionSize, int invert) {
    library.lastRun = MemoryRun{};
    mkdir(memoryRunFolder, 0777);
    writeFile(std::string(memoryRunFolder) + "/diagram.txt", text, static_cast<std::size_t>(textSize));
    std::string programPath = "/txt2pcx/txt2pcx";
    std::string defFile = definitionName != nullptr ? definitionName : "";
    if (definitionSize >= 0) {
        programPath = programForDefinition(definition, static_cast<std::size_t>(definitionSize));
        defFile = "definition.def";
    }
    library.lastRun =
        runInMemory(programPath, std::string("diagram.") + format, defFile, invert != 0, {}, &library.host);
    library.lastGeometry = library.host.geometry;
    return library.lastRun.status;
}

// Puts a shipped definition file beside the program, as the package starts.
int txt2pcxAddDefinition(const char* name, const std::uint8_t* bytes, int size) {
    mkdir("/txt2pcx", 0777);
    return writeFile(std::string("/txt2pcx/") + name, bytes, static_cast<std::size_t>(size)) ? 0 : -1;
}

const char* txt2pcxReport() { return library.lastRun.report.c_str(); }
const std::uint8_t* txt2pcxPicture() { return library.lastRun.picture.data(); }
int txt2pcxPictureSize() { return static_cast<int>(library.lastRun.picture.size()); }
// The picture's width and height in dots, the text's columns and lines.
double txt2pcxSize(int which) {
    const CanvasGeometry& geometry = library.lastGeometry;
    switch (which) {
    case 0: return geometry.widthDots;
    case 1: return geometry.heightDots;
    case 2: return static_cast<double>(geometry.textColumns);
    default: return static_cast<double>(geometry.textLines);
    }
}
const char* txt2pcxVersion() { return TXT2PCX_VERSION; }

}  // extern "C"
