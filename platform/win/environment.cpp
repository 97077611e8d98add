#include "platform/win/environment.h"

#include <cerrno>
#include <cstdlib>

#include "platform/win/last_error.h"
#include "platform/win/utf.h"

namespace qn::win {

std::optional<std::string> GetEnvironment(std::string_view name) {
    const std::string key(name);
    if (key.empty() || key.find('=') != std::string::npos) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return std::nullopt;
    }
    const char* value = std::getenv(key.c_str());
    if (value == nullptr) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::u16string> GetEnvironmentW(std::u16string_view name) {
    auto value = GetEnvironment(Utf16ToUtf8(name));
    if (!value) return std::nullopt;
    return Utf8ToUtf16(*value);
}

bool SetEnvironment(std::string_view name, const std::optional<std::string>& value) {
    const std::string key(name);
    if (key.empty() || key.find('=') != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const int rc = value ? ::setenv(key.c_str(), value->c_str(), 1) : ::unsetenv(key.c_str());
    if (rc != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), saved_(GetEnvironment(name_)) {
    SetEnvironment(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { SetEnvironment(name_, saved_); }

}  // namespace qn::win
