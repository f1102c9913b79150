// A run owns its files: runTxt2pcx called a thousand times in one process, ending in
// every way a run ends, gives back every descriptor and every heap block it took, and
// each of its runs prints, writes and returns what the first of its kind did.
#include "driver.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TXT2PCX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TXT2PCX_TEST_ASAN 1
#endif
#endif
#ifdef TXT2PCX_TEST_ASAN
#include <sanitizer/lsan_interface.h>
// The sanitizer's count of bytes handed out and not given back (GCC ships no header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "tests/support/temp_file.h"

namespace {

// Every open descriptor and what it names.
std::map<int, std::string> openDescriptors() {
    std::map<int, std::string> result;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return result;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd == own) continue;
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target);
        result[fd] = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
    }
    closedir(dir);
    return result;
}

// The bytes the heap has handed out and not taken back, where that is known exactly: the
// sanitizer counts every block, while glibc's own figures count the freed blocks it
// keeps at hand for each thread as in use.
std::size_t heapInUse() {
#ifdef TXT2PCX_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

// A file's bytes folded into one number, read without the heap; ~0 for no file.
std::uint64_t fileDigest(const char* name, std::uint64_t& size) {
    size = 0;
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ~std::uint64_t{0};
    std::uint64_t digest = 14695981039346656037u;
    unsigned char buffer[16384];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t k = 0; k < n; ++k) digest = (digest ^ buffer[k]) * 1099511628211u;
        size += static_cast<std::uint64_t>(n);
    }
    close(fd);
    return digest;
}

// '#' draws a 4 x 2 block, every other character nothing.
const char* const smallFont = "'    '\r\n'    '\r\n> 0\r\n#35 0 0 0 0 1\r\n'****'\r\n'****'\r\n> 1 0\r\n";

// '#' and '-' at random: a picture that hardly compresses, so that its PNG has more
// than one block of libpng's output.
// The parts of pictures left in the folder (hidden, named ".NAME.txt2pcx-...").
int partsLeft(const std::string& folder) {
    int parts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        parts += entry.path().filename().string().find(".txt2pcx-") != std::string::npos;
    return parts;
}

std::string noiseText() {
    std::string text;
    std::uint32_t state = 12345;
    for (int line = 0; line < 200; ++line) {
        for (int column = 0; column < 600; ++column) {
            state = state * 1103515245u + 12345u;
            text += (state >> 16 & 1) != 0 ? '#' : '-';
        }
        text += "\r\n";
    }
    return text;
}

enum class Input { file, pipe };
const std::string_view pipePrefix = "/proc/self/fd/./";

struct RunCase {
    std::vector<std::string> parameters;  // after the program's name
    int status;
    Input text = Input::file;         // pipe: parameter 1 is the text, given through a pipe
    std::uint64_t fileSizeLimit = 0;  // RLIMIT_FSIZE during the run, 0 for none
    bool ownPicture = false;          // parameter 2 names a file of the test folder that only this case writes
    // Filled by the first run of the case.
    bool seen = false;
    std::uint64_t report = 0, picture = 0, pictureSize = 0;
};

// The parameters as a command line, the program's name first.
struct CommandLine {
    std::vector<std::string> words;
    std::vector<char*> argv;
};

TEST(RepeatedRuns, LeaveNoDescriptorAndNoHeapBlock) {
    namespace fs = std::filesystem;
    const std::string folder = testFolder() + "/runs";
    fs::create_directories(folder);
    const std::string def = writeTestFile("runs/small.def", smallFont);
    const std::string badNumber = writeTestFile("runs/number.def", "#35 x 0 0 0 1\r\n");
    const std::string outOfRange = writeTestFile("runs/range.def", "#300 0 0 0 0 1\r\n");
    // Glyphs of code points and codes past the flat map: their tables go with the run.
    const std::string ownGlyphs = writeTestFile(
        "runs/own.def", std::string(smallFont) + "#U+256D 0 0 0 0 40000\r\n#U+1F600 0 1 0 0 1 1\r\n'**' > 40000 0\r\n");
    const std::string badPoint = writeTestFile("runs/point.def", "#U+D800 0 0 0 0 1\r\n");
    const std::string utf8Text = writeTestFile("runs/utf8.txt", "\u256D#\U0001F600\n");
    // Letters from a fallback font of the file's own naming: its glyphs, the characters
    // noted and the rows beside the ring go with the run, and so does the font's file,
    // read or found damaged.
    writeTestFile("runs/letters.hex", "20AC:" + std::string(32, 'F') + "\n4E2D:" + std::string(64, '3') + "\n");
    writeTestFile("runs/damaged.hex", "20AC:" + std::string(31, 'F') + "\n");
    const std::string letters = writeTestFile("runs/letters.def", std::string(smallFont) + "@ letters.hex\r\n");
    const std::string damaged = writeTestFile("runs/damaged.def", std::string(smallFont) + "@ damaged.hex\r\n");
    const std::string lettersText = writeTestFile("runs/letters.txt", "\u20AC#\u4E2D\u4E00\n");
    const std::string text = writeTestFile("runs/plan.txt", "#-#\r\n-#-\r\n###\r\n");
    const std::string noise = writeTestFile("runs/noise.txt", noiseText());
    const std::string empty = writeTestFile("runs/empty.txt", "");
    const std::string missing = folder + "/missing.txt";
    const std::string reportName = folder + "/report.out";
    for (const char* form : {"png", "svg"}) {
        const std::string link = folder + "/full." + form;
        fs::remove(link);
        fs::create_symlink("/dev/full", link);
    }
    const auto out = [&](const std::string& name) { return folder + "/" + name; };
    constexpr std::uint64_t limit = 8192;

    // The first cases draw their picture; the others stop before, or fail.
    constexpr std::size_t drawingCases = 8;
    std::vector<RunCase> cases = {
        {{text, out("a.pcx"), def}, 0},
        {{utf8Text, out("u.png"), ownGlyphs}, 0},
        {{lettersText, out("l.png"), letters}, 0},
        {{text, out("a.png"), def}, 0},
        {{text, out("a.svg"), def, "/i"}, 0},
        {{text, out("p.pcx"), def}, 0, Input::pipe},
        {{text, out("p.png"), def, "-I"}, 0, Input::pipe},
        {{text, out("p.svg"), def}, 0, Input::pipe},
        {{"--version"}, 0},
        {{text}, 64},                                   // the syntax lines
        {{text, out("b.pcx"), def, "/x"}, 65},          // "Parameter error."
        {{text, out("b.pcx"), def, "/i", "more"}, 66},  // "Too many parameters."
        {{text, out("b.pcx")}, 2},                      // no definition file beside the program
        {{text, out("b.pcx"), badNumber}, 106},
        {{text, out("b.pcx"), outOfRange}, 201},
        {{text, out("b.pcx"), badPoint}, 201},
        {{lettersText, out("b.pcx"), damaged}, 106},
        {{missing, out("b.pcx"), def}, 2},
        {{folder + "/.", out("b.pcx"), def}, 5},  // the text is a directory
        {{text, folder + "/none/b.pcx", def}, 3},
        {{text, text, def}, 5},  // the picture would overwrite the text
        {{empty, out("e.png"), def}, 201},
        {{text, "/dev/./full", def}, 101},
        {{text, out("full.png"), def}, 101},
        {{text, out("full.svg"), def}, 101, Input::pipe},
        // The disk fills while the picture is written; libpng stops in its own output.
        {{noise, out("n.pcx"), def}, 101, Input::file, limit},
        {{noise, out("n.png"), def}, 101, Input::file, limit},
        {{noise, out("n.svg"), def}, 101, Input::file, limit},
        // ... and while a piped text is copied.
        {{noise, out("c.pcx"), def}, 101, Input::pipe, limit},
    };
    std::vector<CommandLine> commandLines(cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        CommandLine& line = commandLines[k];
        line.words.push_back("txt2pcx");
        for (const std::string& parameter : cases[k].parameters) line.words.push_back(parameter);
        // A piped text is named by the descriptor the pipe is read from (the '.' keeps
        // ".txt" off).
        if (cases[k].text == Input::pipe) line.words[1] = std::string(pipePrefix) + std::string(8, ' ');
        const std::vector<std::string>& p = cases[k].parameters;
        cases[k].ownPicture = p.size() > 1 && p[1] != p[0] && p[1].rfind(folder + "/", 0) == 0 &&
                              fs::exists(fs::path(p[1]).parent_path()) && !fs::is_symlink(p[1]);
        for (std::string& word : line.words) line.argv.push_back(word.data());
        line.argv.push_back(nullptr);
    }
    std::string noiseBytes = noiseText(), textBytes = "#-#\r\n-#-\r\n###\r\n";
    char startDir[4096];
    ASSERT_NE(getcwd(startDir, sizeof startDir), nullptr);
    rlimit savedLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);

    const std::map<int, std::string> descriptorsBefore = openDescriptors();
    // The report goes to a file, as when standard output is redirected.
    const int savedOutput = dup(STDOUT_FILENO);
    const int report = open(reportName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(report, 0);
    const std::size_t heapBefore = heapInUse();

    constexpr int runs = 1000;
    int wrongStatus = 0, wrongOutput = 0, wrongPartialPicture = 0, firstWrong = -1;
    for (int run = 0; run < runs; ++run) {
        const std::size_t k = static_cast<std::size_t>(run) % cases.size();
        RunCase& c = cases[k];
        CommandLine& line = commandLines[k];
        dup2(report, STDOUT_FILENO);
        ftruncate(report, 0);
        lseek(report, 0, SEEK_SET);
        // Each case's picture is its own; a run finds none left by the case's last run.
        const char* const picture = c.parameters.size() > 1 ? c.parameters[1].c_str() : "";
        if (c.ownPicture) unlink(picture);
        // A run that fails while it draws leaves the picture before it as it was.
        const bool keepsOldPicture = c.fileSizeLimit != 0 && c.text == Input::file;
        if (keepsOldPicture) std::ofstream(picture, std::ios::binary) << "the old picture";

        int pipeEnds[2] = {-1, -1};
        if (c.text == Input::pipe) {
            // The whole text waits in the pipe, its writing end closed, before the run.
            const std::string& bytes = c.parameters[0] == noise ? noiseBytes : textBytes;
            pipe2(pipeEnds, O_CLOEXEC);
            fcntl(pipeEnds[1], F_SETPIPE_SZ, 1 << 20);
            write(pipeEnds[1], bytes.data(), bytes.size());
            close(pipeEnds[1]);
            std::snprintf(line.argv[1] + pipePrefix.size(), 9, "%d", pipeEnds[0]);
        }
        if (c.fileSizeLimit != 0) {
            const rlimit limited{c.fileSizeLimit, savedLimit.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        const int status = runTxt2pcx(static_cast<int>(line.argv.size()) - 1, line.argv.data());
        setrlimit(RLIMIT_FSIZE, &savedLimit);
        if (pipeEnds[0] >= 0) close(pipeEnds[0]);
        // A run that fails while loading its definition file leaves the program's folder
        // as the working directory.
        chdir(startDir);

        std::uint64_t reportSize = 0, pictureSize = 0;
        const std::uint64_t reportDigest = fileDigest(reportName.c_str(), reportSize);
        const std::uint64_t pictureDigest = c.ownPicture && !keepsOldPicture ? fileDigest(picture, pictureSize) : 0;
        if (keepsOldPicture) pictureSize = fs::file_size(picture);
        if (!c.seen) {
            c.seen = true;
            c.report = reportDigest;
            c.picture = pictureDigest;
            c.pictureSize = pictureSize;
        }
        const bool wrong[] = {
            status != c.status,
            reportDigest != c.report || pictureDigest != c.picture || reportSize == 0,
            // The part is gone and the old picture stays.
            keepsOldPicture && (pictureSize != 15 || partsLeft(folder) != 0),
        };
        wrongStatus += wrong[0];
        wrongOutput += wrong[1];
        wrongPartialPicture += wrong[2];
        if (firstWrong < 0 && (wrong[0] || wrong[1] || wrong[2])) firstWrong = run;
    }

    const std::size_t heapAfter = heapInUse();
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
    close(report);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    EXPECT_EQ(heapAfter, heapBefore);
    EXPECT_EQ(wrongStatus, 0) << "first wrong run: " << firstWrong;
    EXPECT_EQ(wrongOutput, 0) << "first wrong run: " << firstWrong;
    EXPECT_EQ(wrongPartialPicture, 0) << "first wrong run: " << firstWrong;
    for (std::size_t k = 0; k < drawingCases; ++k) EXPECT_GT(cases[k].pictureSize, 0u) << cases[k].parameters[1];
#ifdef TXT2PCX_TEST_ASAN
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
#endif
