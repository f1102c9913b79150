// Lines on standard output, CR LF, each line a statement of its own; a failed write
// is a FatalError with the platform's code.
#pragma once
#include <string_view>

void writeLine(std::string_view text);
// Writes out what is still collected (a redirected standard output is buffered).
void flushOutput();
