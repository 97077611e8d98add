#pragma once
// Reading FinalAvgComp2's assumptions and histories into the work record,
// with the checks and their messages.
#include "platform/toolkit/xloper.h"
#include "worksheet/limits/final_avg_work.h"

namespace qn::worksheet::limits {

// Reads the 25 assumptions (by name from two columns or two rows of names
// and values, else by position). Conversion failures and months outside
// 1..12 throw the toolkit's exceptions.
void ReadAssumptions(const CXlOper& assumptions, qnFinalAvgWork& w);

// The checks on the assumptions, in order; the first failing one answers.
bool CheckAssumptions(bool bonusHistoryGiven, qnFinalAvgWork& w, FinalAvgFailure& failure);

// Reads the salary history and, with a bonus in use, the bonus history.
bool ReadHistories(const CXlOper& salary, const CXlOper& bonus, qnFinalAvgWork& w, FinalAvgFailure& failure);

}  // namespace qn::worksheet::limits
