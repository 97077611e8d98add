#pragma once
// The calling thread's last error code, set by the platform services of this
// folder and of platform/net when they fail, in the numbering the system's
// code reports (Windows error numbers).
#include <cstdint>

namespace qn::win {

inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr std::uint32_t ERROR_MOD_NOT_FOUND = 126;
inline constexpr std::uint32_t ERROR_PROC_NOT_FOUND = 127;
inline constexpr std::uint32_t ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr std::uint32_t ERROR_NONE_MAPPED = 1332;

std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

// A Windows error number for an errno value (the common ones; others give
// ERROR_INVALID_PARAMETER's neighbour 31, "device not functioning").
std::uint32_t ErrorFromErrno(int error);

}  // namespace qn::win
