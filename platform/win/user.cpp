/*
 * Reads the current account's login and display names from the password database, with USER and
 * LOGNAME as a fallback for the login name, and reads the computer name from uname. Each failure
 * sets ERROR_NONE_MAPPED. UserNameEx builds its formats from the other functions.
 */
#include "platform/win/user.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

#include "platform/win/environment.h"
#include "platform/win/last_error.h"
#include "platform/win/utf.h"

namespace qn::win {

namespace {
struct Account {
    std::string name;
    std::string comment;
};

std::optional<Account> CurrentAccount() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no limit, and then a 16384-byte buffer is used.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_name == nullptr || found->pw_name[0] == '\0') {
        return std::nullopt;
    }
    // A null comment field becomes an empty string, so the display name then fails.
    return Account{found->pw_name, found->pw_gecos ? found->pw_gecos : ""};
}
}  // namespace

std::optional<std::u16string> UserName() {
    if (auto account = CurrentAccount()) return Utf8ToUtf16(account->name);
    for (const char* name : {"USER", "LOGNAME"}) {
        auto value = GetEnvironment(name);
        if (value && !value->empty()) return Utf8ToUtf16(*value);
    }
    SetLastError(ERROR_NONE_MAPPED);
    return std::nullopt;
}

std::optional<std::u16string> UserNameEx(UserNameFormat format) {
    switch (format) {
    case UserNameFormat::Display: {
        auto account = CurrentAccount();
        if (account) {
            // The comment field is comma-separated with the full name first, so "Full Name,Room 4"
            // gives "Full Name". With no comma the whole field is used.
            std::string full = account->comment.substr(0, account->comment.find(','));
            if (!full.empty()) return Utf8ToUtf16(full);
        }
        break;
    }
    case UserNameFormat::SamCompatible: {
        auto user = UserName();
        auto computer = ComputerName();
        if (user && computer) return *computer + u"\\" + *user;
        break;
    }
    default:
        break;
    }
    SetLastError(ERROR_NONE_MAPPED);
    return std::nullopt;
}

std::optional<std::u16string> ComputerName() {
    utsname names{};
    // A failing uname and an empty node name both count as no computer name.
    if (::uname(&names) != 0 || names.nodename[0] == '\0') {
        SetLastError(ERROR_NONE_MAPPED);
        return std::nullopt;
    }
    return Utf8ToUtf16(names.nodename);
}

}  // namespace qn::win
