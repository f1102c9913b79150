// The error line and the message table.
#include "error_reporter.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/error_codes.h"
#include "diagnostics.h"
#include "fatal_error.h"

namespace {

// Turns a numeric error code into the line the user sees and the status the process exits with.
// reportFatalError drives it: errorLine builds the text, taking its wording from errorMessage's
// table, and exitStatusFor reduces the code to a byte. The name in the line comes from the shared
// currentFileName, so that must be set before a failure is reported.
struct ErrorEntry {
    std::uint8_t code;
    const char* message;
};

const char* const unknownMessage = "Unknown error";

// Searched from the top, so order matters only if a code appears twice. Messages carry no final
// period because errorLine adds it.
const ErrorEntry errorMessages[] = {
    {invalidFunctionNumber, "Invalid function number"},
    {fileNotFound, "File not found"},
    {pathNotFound, "Path not found"},
    {tooManyOpenFiles, "Too many open files"},
    {fileAccessDenied, "File access denied"},
    {invalidFileHandle, "Invalid file handle"},
    {invalidFileAccessCode, "Invalid file access code"},
    {invalidDriveNumber, "Invalid drive number"},
    {cannotRemoveCurrentDirectory, "Cannot remove current directory"},
    {cannotRenameAcrossDrives, "Cannot rename across drives"},
    {diskReadError, "Disk read error"},
    {diskWriteError, "Disk write error"},
    {fileNotAssigned, "File not assigned"},
    {fileNotOpen, "File not open"},
    {fileNotOpenForInput, "File not open for input"},
    {fileNotOpenForOutput, "File not open for output"},
    {invalidNumericFormat, "Invalid numeric format"},
    {textChanged, "Text changed while it was drawn"},
    {pipeClosed, "Pipe closed"},
    {nameTooLong, "File name too long"},
    {diskWriteProtected, "Disk is write-protected"},
    {unknownUnit, "Unknown unit"},
    {driveNotReady, "Drive not ready"},
    {unknownCommand, "Unknown command"},
    {crcErrorInData, "CRC error in data"},
    {badDriveRequestLength, "Bad drive request structure length"},
    {diskSeekError, "Disk seek error"},
    {unknownMediaType, "Unknown media type"},
    {sectorNotFound, "Sector not found"},
    {printerOutOfPaper, "Printer out of paper"},
    {deviceWriteFault, "Device write fault"},
    {deviceReadFault, "Device read fault"},
    {hardwareFailure, "Hardware failure"},
    {divisionByZero, "Division by zero"},
    {rangeCheckError, "Range check error"},
    {stackOverflowError, "Stack overflow error"},
    {outOfMemory, "Not enough memory"},
    {invalidPointerOperation, "Invalid pointer operation"},
};

}  // namespace

// Only the low byte is looked up, so 258 finds the entry for 2. The result points to a string
// literal and must not be freed.
const char* errorMessage(int code) {
    const auto low = static_cast<std::uint8_t>(code & 0xFF);
    for (const ErrorEntry& entry : errorMessages)
        if (entry.code == low) return entry.message;
    return unknownMessage;
}

std::string errorLine(int code, const std::string* fileName) {
    // Internal errors (range and heap failures) are never tied to a file.
    const auto signedCode = static_cast<std::int16_t>(code);
    // The null test comes first because the name is dereferenced here; without a name, even a file
    // error gets the "Internal error: " prefix.
    std::string line = fileName != nullptr && signedCode < firstInternalError ? "Filename: '" + *fileName + "'. "
                                                                              : std::string("Internal error: ");
    line += errorMessage(code);
    line += ".\r\n";
    return line;
}

// Keeps the same byte that errorMessage looks up: 258 gives 2.
int exitStatusFor(int code) { return code & 0xFF; }

// Returns the status instead of exiting, so the caller must pass it on. The error line is flushed
// before any hint is given.
int reportFatalError(int code) {
    platform::consoleWrite(errorLine(code, currentFileName));
    platform::consoleFlush();
    if (!fatalHint.empty()) diagnose(currentFileName, fatalHint);
    return exitStatusFor(code);
}
