#pragma once
// The reversionary annuity behind the export qnxsprev2, with a choice of how
// much of the benefit schedule the general path walks: the segments its
// payments can reach (what the export does), or the whole schedule (the
// plain form, which tests hold the export against).
#include <cstdint>

#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"

namespace qn::core::detail {

enum class BenefitWalk { Reaching, Whole };

// The arguments of qnxsprev2, in its order, then the walk.
double* ReversionPairs(double memberValAge, double memberDecAge, double memberBenStartAge, double spouseValAge,
                       double spouseDecAge, double spouseBenStartAge, double paymentsStart, double certainTo,
                       double stopYears, double spouseStopAge, std::int16_t paymentsPerYear,
                       const qnRateSchedule* benefitSchedule, double interestRate, const char16_t* memberTable,
                       const char16_t* spouseTable, double memberInsuranceStop, std::uint8_t anySpouse,
                       qnDetailRecord* detail, BenefitWalk walk);

}  // namespace qn::core::detail
