#pragma once
// The short path of an annuity cohort's payments: once the general path has
// met the benefit's words (the cohort's first payment), the later payments
// whose amount is already known are booked in runs with everything per
// cohort read once. Used by book_annuity_payments only.
#include <cstdint>

#include "valuation/projection/benefit_payments.h"

namespace zrval::projection {

// What a run reads, found once per cohort. Months low..high lie within every
// series and output slot that the general path would check. Plain data,
// copied into the run so that the compiler need not reload it after every
// store to the output.
struct short_path {
    bool ready = false;  // the general path has met the benefit's words
    bool usable = false; // and nothing in them needs the general path
    bool memo = false;   // the amounts are the formula's shared ones, counted as evaluations
    std::int32_t low = 0;
    std::int32_t high = -1;
    std::int32_t shift = 0; // output slot = month - shift (1 when paid in arrears)
    const double* trend = nullptr;
    const std::uint8_t* known = nullptr;
    const std::int64_t* fallbacks = nullptr;
    const double* memo_amount = nullptr;
    double* per_payment = nullptr; // the benefit's amounts per payment by month, NaN until found
    double fixed_amount = 0.0;
    double divisor = 1.0; // payments a year
    int unit_kind = 0;
    double mass = 0.0;
    double coverage = 0.0; // participation * coverage; without lapse the factor is 1
    const double* discount = nullptr;
    std::int32_t comparison = 0;
    double comparison_discount = 1.0;
    double* expected = nullptr;
    compensated_sum* present = nullptr;
};

// The plan of the cohort's short path; not ready while the general path has
// not yet met the benefit's words, not usable when it must book every
// payment (stop age, lapse, trace rows, amounts timed at exit or read from
// the cohort, medical costs). `per_payment` holds months 0..size-1.
short_path plan_short_path(const payment_context& context, double* per_payment, std::size_t size);

// Whether a run from month t would find its amount (else the run would stop
// at once: the first cohort of a formula's benefit finds every month's on
// the general path).
inline bool amount_known(const short_path& plan, std::int32_t t) {
    if (t < plan.low || t > plan.high) return false;
    const std::size_t ti = static_cast<std::size_t>(t);
    const double found = plan.per_payment[ti];
    return found == found || (plan.trend[ti] != 0.0 && (!plan.memo || plan.known[ti]));
}

// Books the schedule's payments from month t on the short path, in month
// order with the same operations in the same order as
// project_benefit_payments, until a month it cannot book (returned: the
// general path takes it) or past the schedule (the first month beyond it).
// The failures are the general path's, at the same payment.
std::int32_t book_known_run(payment_context& context, const short_path& plan, const annuity_schedule& schedule,
                            std::int32_t t, cohort_payment_totals& totals);

} // namespace zrval::projection
