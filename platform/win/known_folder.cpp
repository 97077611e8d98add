/*
 * Finds the per-user local data folder from LOCALAPPDATA, XDG_DATA_HOME or the home folder's
 * .local/share, and takes a setting only when it is a non-empty absolute path. LocalAppDataPath
 * reports that candidate without touching the disk. LocalAppDataFolder normalises it, may create
 * it, requires it to be a directory and reports each failure through the thread's last error.
 */
#include "platform/win/known_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "platform/win/environment.h"
#include "platform/win/last_error.h"
#include "platform/win/utf.h"

namespace qn::win {

namespace {

std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name) {
    auto value = GetEnvironment(name);
    // An empty value counts as unset, so the search moves on to the next setting.
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
    // A relative value would make the folder depend on the working directory.
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> HomeFolder() {
    if (auto home = AbsoluteFromEnvironment("HOME")) return home;
    // HOME wins over the password database. sysconf gives -1 when the system sets no limit, and
    // then a 16384-byte buffer is used.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // The record is used only when the lookup succeeded, found an entry and names an absolute
    // home. A buffer that proves too small just means no home.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> LocalAppDataLocation() {
    if (auto local = AbsoluteFromEnvironment("LOCALAPPDATA")) return local;
    if (auto xdg = AbsoluteFromEnvironment("XDG_DATA_HOME")) return xdg;
    if (auto home = HomeFolder()) return *home / ".local" / "share";
    return std::nullopt;
}

// Drops a trailing separator, as the platform's folder paths have none.
std::filesystem::path WithoutTrailingSeparator(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return std::filesystem::path(text);
}

}  // namespace

std::optional<std::filesystem::path> LocalAppDataPath() {
    auto path = LocalAppDataLocation();
    if (!path) return std::nullopt;
    return WithoutTrailingSeparator(path->lexically_normal());
}

std::optional<std::string> IgnoredLocalAppData() {
    auto value = GetEnvironment("LOCALAPPDATA");
    if (!value || value->empty() || std::filesystem::path(*value).is_absolute()) return std::nullopt;
    return value;
}

std::optional<std::filesystem::path> LocalAppDataFolder(KnownFolderFlags flags) {
    auto path = LocalAppDataLocation();
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    path = path->lexically_normal();
    std::error_code ec;
    if (flags == KnownFolderFlags::Create) {
        std::filesystem::create_directories(*path, ec);
        if (ec) {
            SetLastError(ErrorFromErrno(ec.value()));
            return std::nullopt;
        }
    }
    // A missing path sets no error code here, so a missing path and one that is not a directory
    // both give ERROR_FILE_NOT_FOUND. Other failures, such as denied access, map through errno.
    if (!std::filesystem::is_directory(*path, ec)) {
        SetLastError(ec ? ErrorFromErrno(ec.value()) : ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    return WithoutTrailingSeparator(*path);
}

std::optional<std::u16string> LocalAppDataFolderW(KnownFolderFlags flags) {
    auto path = LocalAppDataFolder(flags);
    if (!path) return std::nullopt;
    return Utf8ToUtf16(path->string());
}

}  // namespace qn::win
