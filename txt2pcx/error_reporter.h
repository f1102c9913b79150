// The error line: "Filename: 'name'. Message." or "Internal error: Message.", CR LF,
// and the exit status (the code's low 8 bits).
#pragma once
#include <string>

// The message for a code, looked up by its low 8 bits; "Unknown error" for codes
// without one of their own.
const char* errorMessage(int code);

// The line the reporter writes for a fatal error, CR LF included.
std::string errorLine(int code, const std::string* fileName);

int exitStatusFor(int code);

// Writes the line for code to standard output, then fatalHint, if any, on standard
// error, and returns the exit status. A failure
// while writing it is not reported again.
int reportFatalError(int code);
