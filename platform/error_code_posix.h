// errno to the error codes the programs report.
#pragma once
#include <string>

namespace platform {

enum class Operation { other, read, write };

// name, when given, tells "file not found" (2) from "path not found" (3) for ENOENT.
int errorCodeFor(int errnoValue, Operation operation = Operation::other, const std::string* name = nullptr);

}  // namespace platform
