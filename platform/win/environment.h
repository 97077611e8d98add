#pragma once
// Process environment, read and changed by name.
#include <optional>
#include <string>
#include <string_view>

namespace qn::win {

// The variable's value; empty optional (last error ERROR_ENVVAR_NOT_FOUND)
// when it is not set. A variable set to the empty text answers "".
std::optional<std::string> GetEnvironment(std::string_view name);
std::optional<std::u16string> GetEnvironmentW(std::u16string_view name);

// Sets the variable, or removes it when value is empty optional. False for
// a name that is empty or holds '='.
bool SetEnvironment(std::string_view name, const std::optional<std::string>& value);

// Sets a variable for the life of a scope and restores the earlier state
// (tests point LOCALAPPDATA and the data-service settings at their own
// folders and servers this way).
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace qn::win
