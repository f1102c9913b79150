// Standard output. Passed on at the end of every statement when it is a terminal,
// otherwise collected and written in large blocks.
#pragma once
#include <cstddef>
#include <string_view>

namespace platform {

// Returns 0 or the error code of a failed write.
int consoleWrite(std::string_view text);
// End of a statement: a terminal sees the text now.
int consoleEndStatement();
// Writes out whatever is collected.
int consoleFlush();
// The run is over and has written out what it collected: the collecting buffer goes
// back to the heap, and the next run finds out afresh what standard output is.
void consoleEndRun();

}  // namespace platform
