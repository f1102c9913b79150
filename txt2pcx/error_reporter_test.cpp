// The error line and its message table.
#include "error_reporter.h"

#include <gtest/gtest.h>

namespace {

// Pins the exact text of the error line, the message table and the exit status. The first test
// covers the choice between the two forms, which depends on the code and on whether a name is
// given; the second runs the table through errorMessage, gaps included. Both call the pure
// functions and leave currentFileName and the console alone.
TEST(ErrorLine, BothForms) {
    const std::string name = "it's here.txt";
    EXPECT_EQ(errorLine(2, &name), "Filename: 'it's here.txt'. File not found.\r\n");
    EXPECT_EQ(errorLine(106, &name), "Filename: 'it's here.txt'. Invalid numeric format.\r\n");
    // 201 is past the limit of 200, so the name is dropped although one is given.
    EXPECT_EQ(errorLine(201, &name), "Internal error: Range check error.\r\n");
    EXPECT_EQ(errorLine(203, nullptr), "Internal error: Not enough memory.\r\n");
    EXPECT_EQ(errorLine(101, nullptr), "Internal error: Disk write error.\r\n");
    // An empty name still selects the file form; a null pointer is what selects the internal one.
    const std::string empty;
    EXPECT_EQ(errorLine(5, &empty), "Filename: ''. File access denied.\r\n");
    // 99 and 163 lie just outside the block 100 to 162, and an unknown code below 200 keeps the
    // file form.
    EXPECT_EQ(errorLine(99, &name), "Filename: 'it's here.txt'. Unknown error.\r\n");
    EXPECT_EQ(errorLine(163, &name), "Filename: 'it's here.txt'. Unknown error.\r\n");
}

TEST(ErrorMessage, WholeTableByLowByte) {
    // clang-format off
    const std::pair<int, const char*> table[] = {
        {1, "Invalid function number"}, {2, "File not found"}, {3, "Path not found"},
        {4, "Too many open files"}, {5, "File access denied"}, {6, "Invalid file handle"},
        {12, "Invalid file access code"}, {15, "Invalid drive number"},
        {16, "Cannot remove current directory"}, {17, "Cannot rename across drives"},
        {100, "Disk read error"}, {101, "Disk write error"}, {102, "File not assigned"},
        {103, "File not open"}, {104, "File not open for input"}, {105, "File not open for output"},
        {106, "Invalid numeric format"}, {150, "Disk is write-protected"}, {151, "Unknown unit"},
        {152, "Drive not ready"}, {153, "Unknown command"}, {154, "CRC error in data"},
        {155, "Bad drive request structure length"}, {156, "Disk seek error"},
        {157, "Unknown media type"}, {158, "Sector not found"}, {159, "Printer out of paper"},
        {160, "Device write fault"}, {161, "Device read fault"}, {162, "Hardware failure"},
        {200, "Division by zero"}, {201, "Range check error"}, {202, "Stack overflow error"},
        {203, "Not enough memory"}, {204, "Invalid pointer operation"},
        {0, "Unknown error"}, {7, "Unknown error"}, {255, "Unknown error"},
        {256 + 2, "File not found"},  // looked up by the low 8 bits
    };
    // clang-format on
    for (const auto& [code, message] : table) EXPECT_STREQ(errorMessage(code), message) << code;
    // 258 is 256 + 2, so 2 is left; 203 fits in 8 bits and passes unchanged.
    EXPECT_EQ(exitStatusFor(258), 2);
    EXPECT_EQ(exitStatusFor(203), 203);
}

}  // namespace
