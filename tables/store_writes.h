#pragma once
// The store's writes, counted: every write that the data service accepted
// through the administration calls moves the write generation on before
// the call returns. What the pools build from stored items carries the
// generation at which it began reading them and is trusted only while that
// still holds, so that a read that begins after a write returned never
// answers from what was read before it.
//  - A fetched item is current while no write of its own name has been
//    noted since it was fetched (a written name is remembered with its
//    write's generation).
//  - A built table or array group may rest on any number of items (an
//    expression, a stored expression, a projection): it is current only
//    while the generation it was built at is still the latest.
#include <cstdint>

#include "runtime/name_tables.h"

// The writes noted so far in this process.
std::uint64_t qnStoreGeneration();

// Notes a write (or deletion) of `name` that the data service accepted: to
// be called before the write call returns. Never fails: when the name
// cannot be remembered, every item fetched before now counts as old.
void qnNoteStoreWrite(qnNameText name);

// For an item fetched at generation `stamp`: true when no write of its name
// has been noted since, `stamp` then moving on to the current generation;
// false when it must be read again.
bool qnItemStillCurrent(qnNameText name, std::uint64_t& stamp) noexcept;
