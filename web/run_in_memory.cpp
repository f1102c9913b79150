#include "web/run_in_memory.h"

#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_codes.h"

namespace {

const char* const reportPath = "/diagram/report.out";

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

MemoryRun runInMemory(const std::string& programPath, const std::string& pictureName, const std::string& defFile,
                      bool invert, const std::vector<std::string>& longOptions, Txt2pcxHost* host) {
    MemoryRun run;
    chdir(memoryRunFolder);
    unlink(pictureName.c_str());

    // The program's standard output goes to a file, as when it is redirected.
    const int savedOutput = dup(STDOUT_FILENO);
    const int report = open(reportPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(report, STDOUT_FILENO);
    close(report);

    std::vector<std::string> parameters = {programPath, "diagram.txt", pictureName};
    if (!defFile.empty()) parameters.push_back(defFile);
    if (invert) parameters.emplace_back("/i");
    parameters.insert(parameters.end(), longOptions.begin(), longOptions.end());
    std::vector<char*> argv;
    for (std::string& parameter : parameters) argv.push_back(parameter.data());
    argv.push_back(nullptr);
    // However it ends, the run leaves none of its files open.
    run.status = runTxt2pcx(static_cast<int>(parameters.size()), argv.data(), host);

    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);

    const std::vector<std::uint8_t> reportBytes = readWholeFile(reportPath);
    run.report.assign(reportBytes.begin(), reportBytes.end());
    // The picture is taken from here: the file is not needed any more, and a picture
    // too big to be taken is the program's own memory error, after its report.
    try {
        if (run.status == 0) run.picture = readWholeFile(pictureName);
    } catch (const std::bad_alloc&) {
        run.status = outOfMemory;
        run.report += "Internal error: Not enough memory.\r\n";
    }
    unlink(pictureName.c_str());
    return run;
}
