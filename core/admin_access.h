#pragma once
// What the table-administration exports share: the set-up and administrator
// gate, the creator's name, and dropping what this process holds of an item
// that was written or deleted.
#include <string>

namespace qn::admin {

// Runs the one-time set-up when needed; true when it succeeded.
bool SetupReady();
// The set-up succeeded and the signed-in user is an administrator.
bool IsAdministrator();
// The signed-in user's name, written as the creator of new items.
std::u16string CreatorName();

// Drops the pooled copies of a stored item (the fetched record, the built
// table, the array group, the series) and every pooled table, since a table
// built from the item (an expression, a projection, a stored expression)
// names it only in its text: the next lookup reads what the service holds
// now. Called after the service accepted a write, before the write call
// returns. A copy that another thread holds or is building at this moment
// is never handed out again: the write generation marks it old.
void ForgetPooledItem(const char16_t* name);
// The same, after the item leaves the item directory: lookups of a deleted
// name fail at once.
void ForgetDeletedItem(const char16_t* name);

}  // namespace qn::admin
