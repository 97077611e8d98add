#pragma once
// Booking one expected payment of a benefit for one exit cohort into the
// participant's monthly output, the cohort's running totals and, for the
// traced participant, a payment trace row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valuation/kernels/guards.h"
#include "valuation/model/basis.h"
#include "valuation/model/benefits.h"
#include "valuation/model/result_tree.h"
#include "valuation/projection/contractual_amount.h"
#include "valuation/projection/liability_records.h"
#include "valuation/projection/projection_inputs.h"
#include "valuation/projection/request_amounts.h"
#include "valuation/projection/trace_text.h"

namespace zrval::projection {

inline constexpr std::size_t max_payment_trace_rows = 100000;

// The members of a payment trace row, in its order: the benefit's id and
// the cohort's event (texts), the exit and payment months (integers), the
// payment's date (a text), then the row's numbers. The one list that the
// row written as JSON and the least length of its text both follow.
inline constexpr std::array<std::string_view, 12> payment_trace_row_names = {
    "benefit",
    "event",
    "exitMonth",
    "paymentMonth",
    "date",
    "contractualAmount",
    "eventMass",
    "lifeWeight",
    "coverage",
    "expectedPayment",
    "discountFactor",
    "presentValue",
};
inline constexpr std::size_t payment_trace_row_texts = 3;    // the benefit, the event and the date
inline constexpr std::size_t payment_trace_first_number = 5; // "contractualAmount"

// The traced participant's payment trace: its rows, how many were booked, at
// least how many bytes of the answer they take (each floating number at its
// shortest, "0.0") and how many of their floating numbers take more (for
// the room of the answer, trace_text.h). Once those bytes alone
// pass the answer's limit (`byte_limit`, given by the caller that writes the
// answer) the answer must fail, so the rows are let go and no more are kept; the count goes on, since a trace that then passes its
// row limit fails with that message instead (it is met while projecting,
// the answer's size only once the answer is written).
struct payment_trace {
    tree_root rows; // an array when traced
    std::size_t byte_limit = SIZE_MAX;
    std::size_t row_count = 0;
    std::size_t text_bytes = 0;
    std::size_t numbers = 0; // floating numbers of the kept rows that are not positive zeros
    bool too_long = false;   // the rows' text passes the answer's limit
};

// The cohort's running sums that payments add into.
struct cohort_payment_totals {
    compensated_sum present_value;
    compensated_sum expected_payments;
    compensated_sum endpoint_value; // present value at the comparison month
};

// What the benefit's words select for its payments, found at the first
// payment and the same for every cohort of the benefit, which may take them
// from an earlier one whole.
struct payment_words {
    int unit_kind = -1; // -1 not yet known, 0 per payment, 1 annual, 2 monthly
    const std::vector<double>* recipient_ages = nullptr;
    double participation_coverage = 0.0; // participation * coverage
    bool operator==(const payment_words&) const = default;
};

// One per benefit and exit cohort.
struct payment_context {
    const benefit_definition& benefit;
    const participant_grid& grid; // ages, dates and discount factors, months 0..H
    contractual_amount_context& amount;
    const exit_cohort& cohort;
    const valuation_basis& basis;
    participant_result& output; // expected payments and present values by month, 0..H-1
    cohort_payment_totals& totals;
    std::optional<double> stop_age; // the benefit's "stopAge"
    bool traced = false;
    payment_trace* trace = nullptr; // the participant's payment trace when traced
    // Lapse factors by months since exit, shared by the benefit's cohorts (0
    // where not yet computed); null computes each one afresh.
    std::vector<double>* lapse_factors = nullptr;
    // Amounts per payment by month, shared by the benefit's cohorts on the
    // short path of book_annuity_payments (NaN where not yet found); null:
    // each cohort finds its own.
    std::vector<double>* per_payment_amounts = nullptr;
    // The request's amounts per payment shared by its members, taken in
    // place of per_payment_amounts where the benefit's terms allow; null:
    // none.
    request_amounts* kept_amounts = nullptr;
    payment_words words{};
};

// The benefit's "stopAge" when it has one (a finite number).
std::optional<double> read_stop_age(const benefit_definition& benefit);

// "Payment overflow in <benefit id>".
[[noreturn]] void throw_payment_overflow(const std::string& benefit_id);

// Books the payment of month t with life weight x; insurance selects the
// insurance grid slot and skips the unit conversion of annuities.
void project_benefit_payments(payment_context& context, std::int32_t t, double x, bool insurance);

// The payment months of an annuity cohort and the life weight of each: 1
// within the guarantee (months since `start` below `guarantee`, or up to it
// when paid in arrears), else the status survival of the member's survival
// and the second life's at month t.
struct annuity_schedule {
    std::int32_t first = 0;
    std::int32_t last = -1;
    std::int32_t step = 1;
    std::int32_t start = 0;
    std::int32_t guarantee = 0;
    bool due = true;
    const std::vector<double>* survival = nullptr;
    const std::vector<double>* second = nullptr;
    int contingency = 0; // a life_contingency's kind
};

// What the general path finds in a benefit's words at a cohort's first
// payment (the unit, recipient, coverage and the source and timing of the
// amount), kept from one cohort for the benefit's later ones, whose first
// payments may then take the short path too.
struct benefit_words {
    bool known = false;
    payment_words payment;
    amount_words amount;

    // Kept once the cohort's context has found them all.
    void keep(const payment_context& context);
    // Given to a later cohort's fresh context.
    void give(payment_context& context) const;
};

// Books every payment of the schedule in month order, exactly as
// project_benefit_payments month by month would. Most of an active member's
// work lies here (its cohorts pay over the rest of the horizon), so the
// payments whose amount an earlier payment of the benefit has found are
// booked on a short path that keeps the cohort's running sums in registers.
void book_annuity_payments(payment_context& context, const annuity_schedule& schedule);

} // namespace zrval::projection
