#pragma once
// Known per-user folders. LocalAppData is LOCALAPPDATA when that is set to
// an absolute path, else $XDG_DATA_HOME (absolute), else $HOME/.local/share
// (the home folder from the password database when HOME is not set).
#include <filesystem>
#include <optional>
#include <string>

namespace qn::win {

enum class KnownFolderFlags { None, Create };

// Without Create the folder must already exist as a directory (last error
// ERROR_FILE_NOT_FOUND otherwise); with Create every missing level is made.
// Empty optional on failure, with the last error set.
std::optional<std::filesystem::path> LocalAppDataFolder(KnownFolderFlags flags = KnownFolderFlags::None);
std::optional<std::u16string> LocalAppDataFolderW(KnownFolderFlags flags = KnownFolderFlags::None);

// The folder LocalAppDataFolder takes, whether it exists or not (normalised,
// without a trailing separator); empty when no setting names one. For the
// messages that say which folder is missing.
std::optional<std::filesystem::path> LocalAppDataPath();

// The value of LOCALAPPDATA when it is set to a relative path, which the
// per-user folders ignore; empty otherwise.
std::optional<std::string> IgnoredLocalAppData();

}  // namespace qn::win
