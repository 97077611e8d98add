#pragma once
// The one flat annual rate at which a record's expected cash flows (time in
// column 0, amount in column 1) are worth the function's value.
#include "platform/toolkit/xloper.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"

namespace qn::worksheet::annuity {

// Writes the rate, or #NUM! when none is found, into `result`. Reads the
// record only; the caller keeps it.
void qnSolveSingleEquivalentRate(const qnDetailRecord* detail, double value, CXlOper& result,
                                 const qnRateSchedule* interest);

}  // namespace qn::worksheet::annuity
