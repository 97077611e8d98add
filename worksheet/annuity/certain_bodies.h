#pragma once
// Bodies of the certain annuities: payments without mortality.
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::annuity {

using Arg = const CXlOper&;

CXlOper* vnImpl(CXlOper& result, Arg TimeOfPayment, Arg InterestRate, Arg COLA, Arg ValuationDate, Arg Request);
CXlOper* acImpl(CXlOper& result, Arg YearsPaid, Arg PPY, Arg InterestRate, Arg COLA, Arg IsImmediate,
                Arg ValuationDate, Arg Request);
CXlOper* nacImpl(CXlOper& result, Arg YearsDeferred, Arg YearsPaid, Arg PPY, Arg InterestRate, Arg COLA,
                 Arg IsImmediate, Arg ValuationDate, Arg Request);

}  // namespace qn::worksheet::annuity
