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
// From now on the lines go to standard error, the same bytes: the picture takes
// standard output. Called before the first line is written.
void consoleUseStandardError();

// A diagnostic line on standard error, written at once; the line end is added (LF, or
// CR LF on Windows). A failure is not reported: the line is an addition to the run.
void diagnosticWrite(std::string_view line);

// The run is over and has written out what it collected: the collecting buffer goes
// back to the heap, and the next run finds out afresh what standard output is.
void consoleEndRun();

}  // namespace platform
