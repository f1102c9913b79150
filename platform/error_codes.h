// The error codes the programs report: the exit status and the key of the message
// table (txt2pcx/error_reporter.cpp). The platform layer maps its own error numbers
// onto them; everything above it raises them by these names.
#pragma once

enum ErrorCode : int {
    invalidFunctionNumber = 1,
    fileNotFound = 2,
    pathNotFound = 3,
    tooManyOpenFiles = 4,
    fileAccessDenied = 5,
    invalidFileHandle = 6,
    invalidFileAccessCode = 12,
    invalidDriveNumber = 15,
    cannotRemoveCurrentDirectory = 16,
    cannotRenameAcrossDrives = 17,
    // A platform error number that has no code of its own: it has no message, so the
    // error line says "Unknown error", and it stays below 200 so the line names the file.
    unknownPlatformError = 99,
    diskReadError = 100,
    diskWriteError = 101,
    fileNotAssigned = 102,
    fileNotOpen = 103,
    fileNotOpenForInput = 104,
    fileNotOpenForOutput = 105,
    invalidNumericFormat = 106,
    // Codes of this program beyond the description's table, each with a message of its
    // own: the text file was written to between the two passes; a pipe whose reader
    // has gone (EPIPE); a name longer than the file system takes (ENAMETOOLONG).
    textChanged = 110,
    pipeClosed = 111,
    nameTooLong = 112,
    // Critical disk errors: 150 plus the critical-error number, 0 to 12 with a message.
    diskWriteProtected = 150,
    unknownUnit = 151,
    driveNotReady = 152,
    unknownCommand = 153,
    crcErrorInData = 154,
    badDriveRequestLength = 155,
    diskSeekError = 156,
    unknownMediaType = 157,
    sectorNotFound = 158,
    printerOutOfPaper = 159,
    deviceWriteFault = 160,
    deviceReadFault = 161,
    hardwareFailure = 162,
    // Internal errors: from here on the error line never names a file.
    divisionByZero = 200,
    rangeCheckError = 201,
    stackOverflowError = 202,
    outOfMemory = 203,
    invalidPointerOperation = 204,
};

constexpr int firstCriticalError = diskWriteProtected;
constexpr int lastCriticalError = hardwareFailure;
constexpr int firstInternalError = divisionByZero;
