// The one kind of failure: a numeric code that ends the run, raised at any depth and
// caught only at the top, where the error reporter turns it into the error line.
#pragma once
#include <cstdint>
#include <string>

struct FatalError {
    std::int16_t code;
};

[[noreturn]] void raiseFatalError(int code);

// The name of the file or directory the current step works on, or nullptr for none.
extern const std::string* currentFileName;
