// Small result helpers shared by the family's bodies.
#pragma once

#include "platform/excel/xlapi.h"
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::limits {

// A Social Security amount: negative values are the rules' failure
// sentinels and become #VALUE!.
inline CXlOper* AmountOrValueError(CXlOper& result, double amount) {
    if (amount < 0.0) result.SetError(xlerrValue);
    else result.SetNum(amount);
    return &result;
}

}  // namespace qn::worksheet::limits
