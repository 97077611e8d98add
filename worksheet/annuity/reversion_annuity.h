#pragma once
// The body of ReversionAnnuity: the annuity a spouse receives after the
// member's death, over the core's reversionary calculation.
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::annuity {

// ReversionAnnuity's arguments: eleven numbers, the payments a year, the
// benefit schedule, the rate, the two tables and the any-spouse flag.
CXlOper* ReversionAnnuityImpl(CXlOper& result, double, double, double, double, double, double, double, double,
                              double, double, double, short, const CXlOper&, double, const CXlOper&,
                              const CXlOper&, bool);

}  // namespace qn::worksheet::annuity
