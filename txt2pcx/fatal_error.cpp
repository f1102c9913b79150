// The one kind of failure.
#include "fatal_error.h"

const std::string* currentFileName = nullptr;

void raiseFatalError(int code) { throw FatalError{static_cast<std::int16_t>(code)}; }
