// Names derived from the program's own path.
#include "program_names.h"

ProgramNames deriveProgramNames(const std::string& ownPath, std::string_view separators) {
    // Only the base name is searched for its '.': "~/.local/bin/txt2pcx" has none,
    // and its definition file is "~/.local/bin/txt2pcx.def".
    const auto separator = ownPath.find_last_of(separators);
    const std::size_t baseStart = separator == std::string::npos ? 0 : separator + 1;
    const auto dot = ownPath.find_last_of('.');
    const bool baseHasDot = dot != std::string::npos && dot >= baseStart;

    ProgramNames names;
    names.defFileName = baseHasDot ? ownPath.substr(0, dot + 1) + "def" : ownPath + ".def";
    const std::size_t baseEnd = baseHasDot ? dot : ownPath.size();
    for (std::size_t i = baseStart; i < baseEnd; ++i) {
        const char c = ownPath[i];
        names.programName += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // A program in "/" keeps "/": an empty name would not change the directory. A
    // program in the root of a drive ("C:\txt2pcx.exe") has the directory "C:".
    if (separator != std::string::npos)
        names.programDir = separator == 0 ? ownPath.substr(0, 1) : ownPath.substr(0, separator);
    return names;
}

std::string withDefaultExtension(const std::string& name, const char* extension) {
    return name.find('.') == std::string::npos ? name + extension : name;
}
