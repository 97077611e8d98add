#pragma once
// Exhibits of stored data: the rates of an interest series as found for a
// query, a series' descriptive information, and the list of stored items.
// Each is sized to the calling range and reads its record only within the
// record's size.
#include <cstddef>

#include "platform/toolkit/xloper.h"
#include "runtime/memory_pool.h"

namespace qn::worksheet::annuity {

// The rate record of a series query (read only, stays the caller's);
// `elapsed` is 0 when the query named none. Null when `result` was written,
// else the #N/A error value to return.
CXlOper* qnRateListExhibit(const void* record, std::size_t size, double elapsed, CXlOper& result);

// A series information record (pooled, owned: released on every path).
CXlOper* qnItemInfoExhibit(void* record, std::size_t size, CXlOper& result);

// An available-data listing (detail memory, owned: released on every path).
CXlOper* qnAvailableDataExhibit(qnDetailRecord* listing, CXlOper& result);

}  // namespace qn::worksheet::annuity
