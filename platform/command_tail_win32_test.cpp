// The parameters cut from a Windows command line: the program's name is skipped, the rest
// is cut into runs of characters above the blank, with no quoting.
#include "platform/command_tail_win32.h"

#include <gtest/gtest.h>

namespace {

using Parameters = std::vector<std::string>;

TEST(SplitCommandTail, Table) {
    struct Case {
        const wchar_t* commandLine;
        Parameters parameters;
    };
    const Case table[] = {
        {L"txt2pcx plan out", {"plan", "out"}},
        {L"C:\\bin\\txt2pcx.exe plan.txt out.pcx x.def /i", {"plan.txt", "out.pcx", "x.def", "/i"}},
        // A quoted program name ends at the closing quotation mark, blanks inside it or not.
        {L"\"C:\\Program Files\\txt2pcx.exe\" plan out", {"plan", "out"}},
        {L"\"C:\\Program Files\\txt2pcx.exe\"plan", {"plan"}},
        {L"\"txt2pcx\"", {}},
        {L"\"C:\\Program Files\\txt2pcx.exe", {}},  // no closing mark: all of it is the name
        // The name ends at a tab too; in the tail every control character separates.
        {L"txt2pcx\tplan\tout", {"plan", "out"}},
        {L"txt2pcx plan\x01out\x1f\r\nx.def\x7f", {"plan", "out", "x.def\x7f"}},
        // No quoting in the tail: quotation marks are characters of the parameter.
        {L"txt2pcx \"my plan.txt\" out", {"\"my", "plan.txt\"", "out"}},
        {L"txt2pcx a\"b\"c \"\"", {"a\"b\"c", "\"\""}},
        // No parameters, and blanks before, between and after them.
        {L"txt2pcx", {}},
        {L"txt2pcx   \t ", {}},
        {L"", {}},
        {L"txt2pcx   plan  \t out \t  ", {"plan", "out"}},
        // UTF-16 in, UTF-8 out; a no-break space (U+00A0) is above the blank, so it is
        // part of the parameter, and a character beyond U+FFFF comes as a surrogate pair.
        {L"txt2pcx Gr\u00fc\u00dfe.txt \u20ac\u00a0x \xd83d\xde00",
         {"Gr\xc3\xbc\xc3\x9f"
          "e.txt",
          "\xe2\x82\xac\xc2\xa0x", "\xf0\x9f\x98\x80"}},
    };
    for (const auto& [commandLine, parameters] : table)
        EXPECT_EQ(platform::splitCommandTail(commandLine), parameters)
            << "command line: " << testing::PrintToString(std::wstring(commandLine));
}

}  // namespace
