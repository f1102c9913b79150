// The command tail of a Windows program.
#include "platform/command_tail_win32.h"

#include "platform/wide_text_win32.h"

namespace platform {

std::vector<std::string> splitCommandTail(std::wstring_view commandLine) {
    // The program's name ends at the first blank or tab, or, when it begins with a
    // quotation mark, at the next one: that is how Windows itself finds the program.
    std::size_t i = 0;
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const auto close = commandLine.find(L'"', 1);
        i = close == std::wstring_view::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != L' ' && commandLine[i] != L'\t') ++i;
    }
    std::vector<std::string> parameters;
    while (i < commandLine.size()) {
        while (i < commandLine.size() && commandLine[i] <= L' ') ++i;
        const std::size_t start = i;
        while (i < commandLine.size() && commandLine[i] > L' ') ++i;
        if (i > start) parameters.push_back(narrow(commandLine.substr(start, i - start)));
    }
    return parameters;
}

}  // namespace platform
