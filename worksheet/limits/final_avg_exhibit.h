#pragma once
// The "Salary & Bonus History" exhibit of FinalAvgComp2.
#include "platform/toolkit/xloper.h"
#include "worksheet/limits/final_avg_work.h"

namespace qn::worksheet::limits {

inline constexpr int kExhibitRows = 1500;
inline constexpr int kExhibitColumns = 20;

// Writes the exhibit into result; false (result untouched) when a schedule
// or the projection has more rows than the exhibit holds.
bool qnSalaryBonusHistoryExhibit(const qnFinalAvgWork& w, CXlOper& result);

}  // namespace qn::worksheet::limits
