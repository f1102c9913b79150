// Names derived from the program's own path, and default extensions.
#include "program_names.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

// Tables pair a path with the three names expected from it and run through deriveProgramNames with
// the separators of one platform. The separators are an argument, so the Windows rules are checked
// on any host. A mismatch is reported with its path and the remaining cases still run. Default
// extensions are checked by direct calls.
struct NamesCase {
    const char* ownPath;
    const char* programName;
    const char* programDir;
    const char* defFileName;
};

void expectNames(const std::vector<NamesCase>& cases, std::string_view separators) {
    for (const NamesCase& c : cases) {
        const ProgramNames names = deriveProgramNames(c.ownPath, separators);
        EXPECT_EQ(names.programName, c.programName) << c.ownPath;
        EXPECT_EQ(names.programDir, c.programDir) << c.ownPath;
        EXPECT_EQ(names.defFileName, c.defFileName) << c.ownPath;
    }
}

// The cut is at the last dot of the base name: a.b.c gives A.B and a.b.def. The dot in .local lies
// before the base name, so that path just gets .def appended.
TEST(DeriveProgramNames, FromAPosixPath) {
    const std::vector<NamesCase> cases = {
        {"/usr/bin/txt2pcx", "TXT2PCX", "/usr/bin", "/usr/bin/txt2pcx.def"},
        {"/home/u/.local/bin/txt2pcx", "TXT2PCX", "/home/u/.local/bin", "/home/u/.local/bin/txt2pcx.def"},
        {"/opt/t/Render.exe", "RENDER", "/opt/t", "/opt/t/Render.def"},
        {"/opt/t/a.b.c", "A.B", "/opt/t", "/opt/t/a.b.def"},
        {"/opt/t/draw-2x", "DRAW-2X", "/opt/t", "/opt/t/draw-2x.def"},
        {"/txt2pcx", "TXT2PCX", "/", "/txt2pcx.def"},
        {"txt2pcx", "TXT2PCX", "", "txt2pcx.def"},
        {"", "", "", ".def"},
    };
    expectNames(cases, "/");
}

TEST(DeriveProgramNames, FromAWindowsPath) {
    // Whichever separator comes last ends the directory: C:/tools\sub/txt2pcx.exe splits at its
    // final slash, and the mixed separators before it are kept.
    const std::vector<NamesCase> cases = {
        {"C:\\TOOLS\\TXT2PCX.EXE", "TXT2PCX", "C:\\TOOLS", "C:\\TOOLS\\TXT2PCX.def"},
        {"D:\\txt2pcx.exe", "TXT2PCX", "D:", "D:\\txt2pcx.def"},  // the root of a drive
        {"C:\\my.tools\\draw.exe", "DRAW", "C:\\my.tools", "C:\\my.tools\\draw.def"},
        {"C:/tools\\sub/txt2pcx.exe", "TXT2PCX", "C:/tools\\sub", "C:/tools\\sub/txt2pcx.def"},
        {"\\\\server\\share\\t.exe", "T", "\\\\server\\share", "\\\\server\\share\\t.def"},
    };
    expectNames(cases, "\\/");
}

TEST(WithDefaultExtension, OnlyNamesWithoutAnyDot) {
    EXPECT_EQ(withDefaultExtension("plan", ".txt"), "plan.txt");
    // A trailing dot counts as well, and stays in the name.
    EXPECT_EQ(withDefaultExtension("plan.", ".txt"), "plan.");
    EXPECT_EQ(withDefaultExtension("../plan", ".txt"), "../plan");
    EXPECT_EQ(withDefaultExtension("a.d/plan", ".pcx"), "a.d/plan");
    EXPECT_EQ(withDefaultExtension("/i", ".txt"), "/i.txt");
}

}  // namespace
