#pragma once
// Day numbers of the proleptic Gregorian calendar for the layers above the
// platform (the valuation engine among them, which stands on the runtime
// alone): the platform's one algorithm under the runtime's name.
#include "platform/win/civil_days.h"

namespace qn::runtime {

using qn::win::CivilDay;
using qn::win::CivilFromDays;
using qn::win::DaysFromCivil;

}  // namespace qn::runtime
