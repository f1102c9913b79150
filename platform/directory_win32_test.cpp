// The working directory on Windows, on real folders: the drive letter, the drive's own
// current directory, the failures 15 and 3, and names made absolute.
#include "platform/directory.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder_win32.h"

namespace {

// "Grüße" as a folder name: a wide literal for the folder, UTF-8 bytes for the layer.
const wchar_t* const greetingWide = L"Gr\u00fc\u00dfe";
const std::string greeting =
    "Gr\xc3\xbc\xc3\x9f"
    "e";

std::string withLowerDrive(std::string name) {
    if (name.size() >= 2 && name[1] == ':' && name[0] >= 'A' && name[0] <= 'Z')
        name[0] = static_cast<char>(name[0] - 'A' + 'a');
    return name;
}

// The scratch folder holds sub\deeper, Grüße and file.txt. Every test starts with the
// scratch folder current and ends where the program started.
class Directory : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = makeScratchFolder(L"directory");
        std::filesystem::create_directories(folder / L"sub" / L"deeper");
        std::filesystem::create_directories(folder / greetingWide);
        writeScratchFile(folder / L"file.txt");
        root = utf8(folder);
    }
    static void TearDownTestSuite() { removeScratchFolder(folder); }

    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_regular_file(folder / L"file.txt"));
        ASSERT_EQ(root.substr(1, 2), ":\\") << "the scratch folder needs a drive letter: " << root;
        startDir = platform::currentDirectory();
        ASSERT_EQ(platform::changeDirectory(root), 0);
        ASSERT_EQ(platform::currentDirectory(), root);
    }
    void TearDown() override { platform::changeDirectory(startDir); }

    // The drive letter of the scratch folder, and that drive alone ("Z:").
    static char drive() { return root[0]; }
    static std::string driveOnly() { return std::string{drive(), ':'}; }

    static inline std::filesystem::path folder;
    static inline std::string root;  // folder as UTF-8, "Z:\...\directory-N"
    std::string startDir;
};

TEST_F(Directory, EmptyNameChangesNothing) {
    EXPECT_EQ(platform::changeDirectory(""), 0);
    EXPECT_EQ(platform::currentDirectory(), root);
}

// What currentDirectory() reports after a change from the scratch folder: the letter in
// upper case, and no '\' at the end except at the root of the drive.
TEST_F(Directory, ReportsUpperCaseLetterAndNoTrailingSeparator) {
    const struct {
        std::string name;
        std::string reported;
    } table[] = {
        {withLowerDrive(root) + "\\sub", root + "\\sub"},
        {root + "\\sub\\", root + "\\sub"},
        {withLowerDrive(root) + "\\sub\\deeper\\", root + "\\sub\\deeper"},
        {"sub", root + "\\sub"},
        {"sub\\deeper\\..", root + "\\sub"},
        {"sub/deeper", root + "\\sub\\deeper"},
        {root + "\\" + greeting, root + "\\" + greeting},
        {std::string{drive(), ':', '\\'}, std::string{drive(), ':', '\\'}},
        {withLowerDrive(driveOnly()) + "\\", driveOnly() + "\\"},
    };
    for (const auto& [name, reported] : table) {
        ASSERT_EQ(platform::changeDirectory(root), 0);
        EXPECT_EQ(platform::changeDirectory(name), 0) << name;
        EXPECT_EQ(platform::currentDirectory(), reported) << name;
    }
}

// Only the letter and ':' selects the drive and leaves its current directory alone.
TEST_F(Directory, DriveAloneKeepsItsDirectory) {
    ASSERT_EQ(platform::changeDirectory(root + "\\sub"), 0);
    for (const std::string& name : {driveOnly(), withLowerDrive(driveOnly())}) {
        EXPECT_EQ(platform::changeDirectory(name), 0) << name;
        EXPECT_EQ(platform::currentDirectory(), root + "\\sub") << name;
    }
}

// "Z:sub" is sub in Z's current directory.
TEST_F(Directory, DriveRelativeName) {
    EXPECT_EQ(platform::changeDirectory(driveOnly() + "sub"), 0);
    EXPECT_EQ(platform::currentDirectory(), root + "\\sub");
    EXPECT_EQ(platform::changeDirectory(withLowerDrive(driveOnly()) + "deeper"), 0);
    EXPECT_EQ(platform::currentDirectory(), root + "\\sub\\deeper");
    EXPECT_EQ(platform::changeDirectory(driveOnly() + ".."), 0);
    EXPECT_EQ(platform::currentDirectory(), root + "\\sub");
}

// Windows itself calls a change to a missing drive a missing path: the layer must
// still say 15, and leave the working directory where it was.
TEST_F(Directory, MissingDriveIs15) {
    ASSERT_EQ(GetDriveTypeW(L"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR)) << "Q: must not exist";
    for (const char* name : {"Q:", "q:", "q:\\x", "Q:\\", "Q:x", "1:\\x"}) {
        EXPECT_EQ(platform::changeDirectory(name), 15) << name;
        EXPECT_EQ(platform::currentDirectory(), root) << name;
    }
}

// A directory that is not there, or a file named as one, is "path not found".
TEST_F(Directory, MissingDirectoryOrFileIs3) {
    for (const std::string& name :
         {root + "\\absent", root + "\\absent\\deeper", std::string("absent"), driveOnly() + "absent",
          root + "\\file.txt", std::string("file.txt"), root + "\\file.txt\\x", root + "\\sub\\deeper\\absent\\"}) {
        EXPECT_EQ(platform::changeDirectory(name), 3) << name;
        EXPECT_EQ(platform::currentDirectory(), root) << name;
    }
}

// Every drive keeps its own current directory: selecting another drive and coming back
// finds each where it was left. The second drive is mapped by the runner
// (run_windows_tests.py), which names it in TXT2PCX_SECOND_DRIVE.
TEST_F(Directory, EachDriveKeepsItsOwnDirectory) {
    const std::wstring secondWide = environmentVariable(L"TXT2PCX_SECOND_DRIVE");
    if (secondWide.size() != 2 || secondWide[1] != L':' ||
        GetDriveTypeW((secondWide + L"\\").c_str()) == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no second drive (TXT2PCX_SECOND_DRIVE, set by run_windows_tests.py)";
    const std::string second = utf8(secondWide);
    std::filesystem::create_directories(secondWide + L"\\one\\two");

    // As at the start of a run: the scratch drive is at a directory the layer has not
    // changed to, and no drive's directory is noted yet ("=Z:", "=Y:" in the environment).
    for (const wchar_t letter : {static_cast<wchar_t>(drive()), secondWide[0]})
        SetEnvironmentVariableW(std::wstring{L'=', letter, L':'}.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryW((folder / L"sub").c_str()));
    const std::string here = driveOnly();  // "Z:"
    const struct {
        std::string name;
        std::string reported;
    } steps[] = {
        {second, second + "\\"},  // a drive not visited yet is at its root
        {here, root + "\\sub"},
        {second + "\\one", second + "\\one"},
        {here, root + "\\sub"},
        {withLowerDrive(second), second + "\\one"},
        // A drive-relative name on the other drive starts from that drive's directory.
        {withLowerDrive(here) + "deeper", root + "\\sub\\deeper"},
        {second + "two", second + "\\one\\two"},
        {here, root + "\\sub\\deeper"},
        {second + "\\", second + "\\"},
        {here, root + "\\sub\\deeper"},
        {second, second + "\\"},
    };
    for (const auto& [name, reported] : steps) {
        EXPECT_EQ(platform::changeDirectory(name), 0) << name;
        EXPECT_EQ(platform::currentDirectory(), reported) << name;
    }

    ASSERT_EQ(platform::changeDirectory(root), 0);
    removeScratchFolder(secondWide + L"\\one");
}

TEST_F(Directory, FullPathOfRelativeName) {
    ASSERT_EQ(platform::changeDirectory(root + "\\sub"), 0);
    const struct {
        std::string name;
        std::string full;
    } table[] = {
        {"plan.def", root + "\\sub\\plan.def"},
        {"..\\file.txt", root + "\\file.txt"},
        {".\\deeper\\..\\plan.def", root + "\\sub\\plan.def"},
        {"deeper/plan.def", root + "\\sub\\deeper\\plan.def"},
        {driveOnly() + "plan.def", root + "\\sub\\plan.def"},
        {"..\\" + greeting + "\\plan.def", root + "\\" + greeting + "\\plan.def"},
        {root + "\\file.txt", root + "\\file.txt"},
    };
    for (const auto& [name, full] : table) EXPECT_EQ(platform::fullPath(name), full) << name;
}

}  // namespace
