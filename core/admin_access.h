#pragma once
// What the table-administration exports share: the set-up and administrator
// gate, the creator's name, and the directory's entry of a deleted item.
#include <string>

namespace qn::admin {

// Runs the one-time set-up when needed; true when it succeeded.
bool SetupReady();
// The set-up succeeded and the signed-in user is an administrator.
bool IsAdministrator();
// The signed-in user's name, written as the creator of new items.
std::u16string CreatorName();

// A deleted item leaves the item directory: lookups of its name fail at
// once. Called after the service accepted the deletion, while the write
// that counts it is under way (tables/store_writes.h).
void RemoveDeletedItem(const char16_t* name);

}  // namespace qn::admin
