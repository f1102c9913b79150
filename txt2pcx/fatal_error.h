// The one kind of failure: a numeric code that ends the run, raised at any depth and
// caught only at the top, where the error reporter turns it into the error line.
#pragma once
#include <cstdint>
#include <string>

struct FatalError {
    std::int16_t code;
};

[[noreturn]] void raiseFatalError(int code);
// The same, with the hint that says in the user's words what went wrong; the reporter
// writes it on standard error after the error line.
[[noreturn]] void raiseFatalError(int code, std::string hint);

// The hint of the FatalError on its way to the reporter, or empty.
extern std::string fatalHint;

// The name of the file or directory the current step works on, or nullptr for none.
extern const std::string* currentFileName;
