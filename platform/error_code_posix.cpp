// errno to the error codes the programs report.
#include "platform/error_code_posix.h"

#include "platform/error_codes.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

// ENOENT means "path not found" when a directory on the way is missing.
bool parentExists(const std::string& name) {
    const auto slash = name.find_last_of('/');
    if (slash == std::string::npos) return true;
    const std::string parent = slash == 0 ? "/" : name.substr(0, slash);
    struct stat info;
    return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int errorCodeFor(int errnoValue, Operation operation, const std::string* name) {
    switch (errnoValue) {
    case ENOENT: return name != nullptr && !parentExists(*name) ? pathNotFound : fileNotFound;
    case ENOTDIR: return pathNotFound;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return fileAccessDenied;
    case EBADF: return invalidFileHandle;
    case EROFS: return diskWriteProtected;
    case EIO: return operation == Operation::write ? diskWriteError : diskReadError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskWriteError;  // a full disk, a quota, the process's file-size limit
    case ENOMEM: return outOfMemory;
    case EPIPE: return pipeClosed;
    case ENAMETOOLONG: return nameTooLong;
    default: return unknownPlatformError;
    }
}

}  // namespace platform
