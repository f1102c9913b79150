// The one kind of failure.
#include "fatal_error.h"

const std::string* currentFileName = nullptr;
std::string fatalHint;

// The code must fit in 16 signed bits to arrive unchanged.
void raiseFatalError(int code) { throw FatalError{static_cast<std::int16_t>(code)}; }

void raiseFatalError(int code, std::string hint) {
    // Stored before the throw, since nothing after the next call runs.
    fatalHint = std::move(hint);
    raiseFatalError(code);
}
