// The error line and the message table.
#include "error_reporter.h"

#include <cstdint>

#include "platform/console.h"
#include "fatal_error.h"

namespace {

struct ErrorEntry {
    std::uint8_t code;
    const char* message;
};

const char* const unknownMessage = "Unknown error";

const ErrorEntry errorMessages[] = {
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Not enough memory"},
    {204, "Invalid pointer operation"},
};

}  // namespace

const char* errorMessage(int code) {
    const auto low = static_cast<std::uint8_t>(code & 0xFF);
    for (const ErrorEntry& entry : errorMessages)
        if (entry.code == low) return entry.message;
    return unknownMessage;
}

std::string errorLine(int code, const std::string* fileName) {
    // Codes of 200 and above are range and heap failures: never tied to a file.
    const auto signedCode = static_cast<std::int16_t>(code);
    std::string line =
        fileName != nullptr && signedCode < 200 ? "Filename: '" + *fileName + "'. " : std::string("Internal error: ");
    line += errorMessage(code);
    line += ".\r\n";
    return line;
}

int exitStatusFor(int code) { return code & 0xFF; }

int reportFatalError(int code) {
    platform::consoleWrite(errorLine(code, currentFileName));
    platform::consoleFlush();
    return exitStatusFor(code);
}
