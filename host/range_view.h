#pragma once
// What a range of cells shows when an array formula is entered over it:
// the result cut to the range, a single row or column repeated across it,
// and every cell the result does not reach showing #N/A, as Excel fills it.
#include "host/host.h"

namespace qn::host {

// The rows x cols values the range shows for a call's result. A single
// value fills every cell.
Value ShowInRange(const Value& result, int rows, int cols);

}  // namespace qn::host
