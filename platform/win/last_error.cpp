#include "platform/win/last_error.h"

#include <cerrno>

#include "platform/entry/thread_storage.h"

namespace qn::win {

namespace {
// ERROR_SUCCESS (0) until a service fails on the thread.
qn::entry::PerThread<std::uint32_t> g_lastError;
}  // namespace

// A thread without storage for the code has no memory left: that is its
// last error.
std::uint32_t GetLastError() {
    const std::uint32_t* code = g_lastError.Find();
    return code != nullptr ? *code : ERROR_NOT_ENOUGH_MEMORY;
}
void SetLastError(std::uint32_t code) {
    if (std::uint32_t* kept = g_lastError.Find()) *kept = code;
}

std::uint32_t ErrorFromErrno(int error) {
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ERANGE:
    case ENAMETOOLONG: return ERROR_INSUFFICIENT_BUFFER;
    case EEXIST: return 183;  // ERROR_ALREADY_EXISTS
    case ENOSPC: return 112;  // ERROR_DISK_FULL
    default: return 31;       // ERROR_GEN_FAILURE
    }
}

}  // namespace qn::win
