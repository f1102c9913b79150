// Diagnostics on standard error.
#include "diagnostics.h"

#include "platform/console.h"

// The line is put together first and handed over in one call; text gets no line end here.
void diagnose(const std::string* file, std::string_view text) {
    std::string line = "txt2pcx: ";
    if (file != nullptr) {
        line += *file;
        line += ": ";
    }
    line += text;
    platform::diagnosticWrite(line);
}

void warn(const std::string& file, std::string_view text) { diagnose(&file, "warning: " + std::string(text)); }
