#pragma once
// The user's default locale as a numeric locale identifier, taken from the
// POSIX locale settings (LC_ALL, LC_MESSAGES, LANG, first set wins).
#include <cstdint>
#include <string_view>

namespace qn::win {

inline constexpr std::uint32_t kLocaleEnglishUnitedStates = 0x0409;

// "en_GB.UTF-8" -> 0x0809. Languages without a known identifier, and the
// C and POSIX locales, give English (United States).
std::uint32_t LocaleIdFromName(std::string_view name);
std::uint32_t UserDefaultLocaleId();

}  // namespace qn::win
