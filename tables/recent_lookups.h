#pragma once
// A per-thread memory of the last few names looked up in the object pools,
// so that a worksheet recalculating the same table name many times skips
// normalising and hashing it. An entry holds no lock and keeps nothing
// alive: it is trusted only while no entry has left any object table since
// it was made (see qnObjectTable::generation), and the object is re-locked
// before it is handed out by a path that deletion waits for, without the
// pool's lock, so threads reading one table do not queue for it.
#include <cstdint>

#include "runtime/name_tables.h"

// The object remembered for exactly this text in this pool, locked by the
// calling thread, or null (then look up the ordinary way).
qnLockedObject* qnRecentFind(qnObjectTable* pool, const char16_t* text);
// Remembers what a lookup of `text` in `pool` found. `seen` is the
// generation read before that lookup began. Texts too long to keep are not
// remembered.
void qnRecentRemember(qnObjectTable* pool, const char16_t* text, qnLockedObject* object, std::uint64_t seen);
// Forgets everything the calling thread remembers.
void qnRecentForget();
