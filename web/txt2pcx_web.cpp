// txt2pcx in the page: one run of the program over a text held in memory, in the
// in-memory file system, with standard output taken into a file the page reads back.
//
// The page makes the folder /diagram, writes the text to /diagram/diagram.txt and
// calls renderDiagram: that is the command line
// `txt2pcx diagram.txt diagram.<ext> DEFFILE [/i]` started in /diagram, with the
// program and its definition files in /txt2pcx. Afterwards the report (the three size
// lines, or the error line, CR LF) and the picture's bytes are there to be taken until
// the next run.
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "driver.h"
#include "platform/error_codes.h"

namespace {

const char* const programPath = "/txt2pcx/txt2pcx";
const char* const runFolder = "/diagram";
const char* const reportPath = "/diagram/report.out";

struct WebRun {
    int status = 0;
    std::string report;
    std::vector<std::uint8_t> picture;
};

WebRun lastRun;

// The file's bytes, taken in one piece of its own size: a picture can be hundreds of
// megabytes, and growing a buffer step by step would need half as much again beside it.
// Throws std::bad_alloc when the memory is not there or the file is past its reach.
std::vector<std::uint8_t> readWholeFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    struct stat status {};
    try {
        if (fstat(fd, &status) == 0) {
            // The file system keeps sizes past the 32-bit address space.
            if (static_cast<std::uint64_t>(status.st_size) > bytes.max_size()) throw std::bad_alloc();
            bytes.resize(static_cast<std::size_t>(status.st_size));
        }
    } catch (...) {
        close(fd);
        throw;
    }
    std::size_t size = 0;
    for (ssize_t n; size < bytes.size() && (n = read(fd, bytes.data() + size, bytes.size() - size)) > 0;)
        size += static_cast<std::size_t>(n);
    bytes.resize(size);
    close(fd);
    return bytes;
}

}  // namespace

extern "C" {

// Runs txt2pcx once. pictureName is "diagram.png", ".svg" or ".pcx"; defFile is a
// definition file beside the program ("txt2pcx.def", "square.def"); options are long
// options ("--paper=none"), one a line, put after the other parameters. Returns the
// exit status; a picture is kept only from a run that finished it (status 0).
int renderDiagramWith(const char* pictureName, const char* defFile, int invert, const char* options) {
    lastRun = WebRun{};
    chdir(runFolder);
    unlink(pictureName);

    // The program's standard output goes to a file, as when it is redirected.
    const int savedOutput = dup(STDOUT_FILENO);
    const int report = open(reportPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(report, STDOUT_FILENO);
    close(report);

    std::vector<std::string> parameters = {programPath, "diagram.txt", pictureName};
    if (defFile != nullptr && *defFile != '\0') parameters.emplace_back(defFile);
    if (invert != 0) parameters.emplace_back("/i");
    for (const char* line = options; line != nullptr && *line != '\0';) {
        const char* end = line;
        while (*end != '\0' && *end != '\n') ++end;
        if (end != line) parameters.emplace_back(line, end);
        line = *end == '\n' ? end + 1 : end;
    }
    std::vector<char*> argv;
    for (std::string& parameter : parameters) argv.push_back(parameter.data());
    argv.push_back(nullptr);
    // However it ends, the run leaves none of its files open.
    lastRun.status = runTxt2pcx(static_cast<int>(parameters.size()), argv.data());

    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);

    const std::vector<std::uint8_t> reportBytes = readWholeFile(reportPath);
    lastRun.report.assign(reportBytes.begin(), reportBytes.end());
    // The page takes the picture from here: the file is not needed any more, and a
    // picture too big to be taken is the program's own memory error, after its report.
    try {
        if (lastRun.status == 0) lastRun.picture = readWholeFile(pictureName);
    } catch (const std::bad_alloc&) {
        lastRun.status = outOfMemory;
        lastRun.report += "Internal error: Not enough memory.\r\n";
    }
    unlink(pictureName);
    return lastRun.status;
}

// The same without long options.
int renderDiagram(const char* pictureName, const char* defFile, int invert) {
    return renderDiagramWith(pictureName, defFile, invert, "");
}

const char* reportText() { return lastRun.report.c_str(); }
const std::uint8_t* pictureBytes() { return lastRun.picture.data(); }
int pictureSize() { return static_cast<int>(lastRun.picture.size()); }

}  // extern "C"
