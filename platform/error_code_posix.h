// errno to the error codes the programs report.
#pragma once
#include <string>

namespace platform {

// Code for an errno value that has no code of its own: it has no message, so the
// error line says "Unknown error", and it stays below 200 so the line names the file.
constexpr int unknownErrorCode = 99;

enum class Operation { other, read, write };

// name, when given, tells "file not found" (2) from "path not found" (3) for ENOENT.
int errorCodeFor(int errnoValue, Operation operation = Operation::other, const std::string* name = nullptr);

}  // namespace platform
