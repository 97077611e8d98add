#pragma once
// The user's and the machine's names.
#include <optional>
#include <string>

namespace qn::win {

// The account name of the user the process runs as (password database,
// else USER / LOGNAME). Empty optional when none can be found.
std::optional<std::u16string> UserName();

// Further forms of the user's name. Display is the full name of the account
// (first field of its comment); SamCompatible is "COMPUTER\user". The
// directory-service forms have no counterpart here and answer empty optional
// with last error ERROR_NONE_MAPPED.
enum class UserNameFormat { Display, FullyQualifiedDN, SamCompatible, Canonical, UserPrincipal, DnsDomain };
std::optional<std::u16string> UserNameEx(UserNameFormat format);

// The machine's name (the node name), as the system reports it.
std::optional<std::u16string> ComputerName();

}  // namespace qn::win
