// Files on Windows: whether two names are the same file, and the codes a failed open
// or create reports.
#include "platform/file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/directory.h"
#include "tests/support/scratch_folder_win32.h"

namespace {

// The scratch folder, current for each test, holds plan.txt, other.txt, sub\ and a
// second name for plan.txt, made as a hard link.
class File : public testing::Test {
protected:
    // Runs once for the suite, so the tests share these files and must leave them as they found
    // them.
    static void SetUpTestSuite() {
        folder = makeScratchFolder(L"file");
        std::filesystem::create_directories(folder / L"sub");
        writeScratchFile(folder / L"plan.txt", "plan");
        writeScratchFile(folder / L"other.txt", "plan");  // same bytes, another file
        // The outcome is only stored here, so a failed link stops the one test that needs it and
        // not the whole suite.
        hardLinked = CreateHardLinkW((folder / L"linked.txt").c_str(), (folder / L"plan.txt").c_str(), nullptr) != 0;
        root = utf8(folder);
    }
    static void TearDownTestSuite() { removeScratchFolder(folder); }

    // startDir is read before the change, so TearDown has a directory to return to even when the
    // assertion fails.
    void SetUp() override {
        startDir = platform::currentDirectory();
        ASSERT_EQ(platform::changeDirectory(root), 0);
    }
    // Windows does not remove a directory that is still current, so each test has to leave the
    // folder before the suite deletes it.
    void TearDown() override { platform::changeDirectory(startDir); }

    static inline std::filesystem::path folder;
    static inline std::string root;
    static inline bool hardLinked = false;
    std::string startDir;
};

TEST(StoredName, TheDotsAndBlanksThatEndANameAreNotKept) {
    // Trimming runs back from the end and stops at the first other character: "plan.png. ." goes
    // from 11 to 8, "sub\." from 5 to 4 at the backslash, and the blank inside "a b" stays.
    const std::pair<const char*, std::size_t> rows[] = {
        {"plan.png.", 8}, {"plan.png", 8}, {"plan.png. .", 8}, {"a b", 3}, {"sub\\.", 4}, {"...", 0}, {"", 0}};
    for (const auto& [name, length] : rows) EXPECT_EQ(platform::storedNameLength(name), length) << name;
}

TEST_F(File, SameFileThroughTwoNames) {
    using Names = std::pair<std::string, std::string>;
    for (const auto& [first, second] :
         {Names{"plan.txt", root + "\\plan.txt"}, Names{"plan.txt", "sub\\..\\PLAN.TXT"},
          Names{"sub/../plan.txt", platform::fullPath("plan.txt")}, Names{"plan.txt", "plan.txt"}}) {
        EXPECT_TRUE(platform::sameFile(first, second)) << first << " / " << second;
        EXPECT_TRUE(platform::sameFile(second, first)) << second << " / " << first;
    }
    ASSERT_TRUE(hardLinked) << "CreateHardLinkW failed";
    EXPECT_TRUE(platform::sameFile("linked.txt", root + "\\plan.txt"));
}

TEST_F(File, DifferentOrMissingFilesAreNotTheSame) {
    using Names = std::pair<const char*, const char*>;
    // "sub" can be opened for its identity, so that pair differs by file index; "absent.txt"
    // paired with itself is false because neither side opens, however equal the names.
    for (const auto& [first, second] :
         {Names{"plan.txt", "other.txt"}, Names{"plan.txt", "sub"}, Names{"plan.txt", "absent.txt"},
          Names{"absent.txt", "absent.txt"}, Names{"absent.txt", "sub\\absent.txt"}}) {
        EXPECT_FALSE(platform::sameFile(first, second)) << first << " / " << second;
        EXPECT_FALSE(platform::sameFile(second, first)) << second << " / " << first;
    }
}

// The codes behind "File not found", "Path not found" and "File access denied".
TEST_F(File, FailedOpenAndCreateCodes) {
    platform::FileHandle handle = platform::noFile;
    EXPECT_EQ(platform::openForReading("absent.txt", handle), 2);
    const struct {
        const char* name;
        int openCode;
        int createCode;
    } table[] = {
        {"absent\\plan.txt", 3, 3},
        {"plan.txt\\x.txt", 3, 3},
        {"sub", 5, 5},
    };
    for (const auto& [name, openCode, createCode] : table) {
        EXPECT_EQ(platform::openForReading(name, handle), openCode) << name;
        platform::NewFile file;
        EXPECT_EQ(platform::createFile(name, file), createCode) << name;
    }
}

// A picture is written to a hidden part beside it: discarded, the old file stays as it
// was; committed, the part replaces it. No part is left either way.
TEST_F(File, ThePartReplacesThePictureOnlyWhenCommitted) {
    writeScratchFile(std::filesystem::current_path() / L"picture.pcx", "old");
    const auto contents = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto parts = [] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            count += entry.path().filename().string().find(".txt2pcx-") != std::string::npos;
        return count;
    };
    platform::NewFile file;
    ASSERT_EQ(platform::createFile("picture.pcx", file), 0);
    EXPECT_EQ(platform::writeFile(file.handle, "new", 3), 0);
    EXPECT_EQ(parts(), 1);
    platform::discardFile(file);
    EXPECT_EQ(contents("picture.pcx"), "old");
    EXPECT_EQ(parts(), 0);
    ASSERT_EQ(platform::createFile("picture.pcx", file), 0);
    EXPECT_EQ(platform::writeFile(file.handle, "new", 3), 0);
    EXPECT_EQ(platform::commitFile(file), 0);
    EXPECT_EQ(contents("picture.pcx"), "new");
    EXPECT_EQ(parts(), 0);
    EXPECT_EQ(GetFileAttributesW(L"picture.pcx") & FILE_ATTRIBUTE_HIDDEN, 0u);
    // A device is written directly.
    ASSERT_EQ(platform::createFile("NUL", file), 0);
    EXPECT_TRUE(file.partName.empty());
    EXPECT_EQ(platform::commitFile(file), 0);
}

}  // namespace
