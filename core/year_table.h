#pragma once
// Folding the payment rows of one annuity's detail into yearly totals and
// the value at the start of each year of the payments from then on, for the
// fixed tables of 151 years that the VBA exports and the reversionary
// annuity answer.
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"

namespace qn::core::detail {

inline constexpr int kTableYears = 151;

// Where the two columns of a year table lie: year Y's payments at
// first[Y * stride] and its running value at second[Y * stride].
struct YearColumns {
    double* first;
    double* second;
    int stride;
};

// Year of a payment at time t from the valuation: a payment exactly at the
// end of a year belongs to that year when payments fall at the end of their
// periods. A year past the table (or NaN) answers kTableYears, one before
// the valuation -1.
std::int32_t PaymentYear(double t, bool immediate);

// Adds weight x (expected payments, running value) of the detail's rows
// (columns time, age, payment, survival, discount, value, yearly discount
// v(k)) to the columns; the running value starts at `value` and rolls
// forward as R = (R - PV of the year / v(Y)) * v(Y) / v(Y + 1). False, with
// nothing added, when the record has no rows or a payment falls past the
// table's last year.
bool FoldDetailIntoYears(const qnDetailRecord& detail, double value, double weight, bool immediate, YearColumns out);

// The year fold of one annuity at a time, fed by its walk: each payment's
// time, expected payment (survival times payment) and value, written by
// its index as the walk meets it (from the last payment to the first), and
// the yearly discounts of the annuity's interest; AddTo then folds them as
// FoldDetailIntoYears folds a record's rows, for payments at the start of
// their periods. Its memory is its own and grows with the annuities, so
// the fold fits whatever record the caller holds. One accumulator serves
// one calculation's annuities in turn, and a thread's calculations one
// after another.
class YearFold {
public:
    // A calculation's annuities begin, the longest of about `payments`
    // payments: rows for that many (kept from earlier calculations that
    // held as many; the discounts' room, for the table's years, is kept
    // too). No discounts are kept from an earlier calculation, whose
    // interest schedule may have stood where this one's stands.
    void Begin(std::int32_t payments);
    // An annuity of `payments` payments (at least 1) begins: each index
    // below `payments` is then written once by Payment.
    void Start(std::int32_t payments);
    [[gnu::always_inline]] void Payment(std::int32_t k, double time, double expected, double value) {
        Put(rows_.get(), k, time, expected, value);
    }
    // The same through the cells Cells() answers, which a long walk keeps
    // in a register from before its first payment.
    double* Cells() const { return rows_.get(); }
    [[gnu::always_inline]] static void Put(double* cells, std::int32_t k, double time, double expected,
                                           double value) {
        double* r = cells + 3 * static_cast<std::int64_t>(k);
        r[0] = time;
        r[1] = expected;
        r[2] = value;
    }
    // The annuity's yearly discounts v(0), v(1), ... of `interest`, as a
    // discount column reaching one whole year beyond the year of
    // `lastPaymentTime` takes them (each is the next one's times the
    // rate's factor, from the column's last row down).
    void Discounts(const qnRateSchedule* interest, double lastPaymentTime);
    // An annuity that pays nothing: one payment at `time` of nothing
    // expected and value 0, and the discounts of a last payment there.
    double NoPayments(double time, const qnRateSchedule* interest) {
        Start(1);
        Payment(0, time, 0.0, 0.0);
        Discounts(interest, time);
        return 0.0;
    }
    // Adds weight x (expected payments, running value) of the annuity to
    // the columns, the running value starting at `value`. False, with
    // nothing added, when a payment falls past the table's last year.
    bool AddTo(double value, double weight, YearColumns out);

private:
    std::unique_ptr<double[]> rows_;  // three cells a payment
    std::int32_t capacity_ = 0;       // payments rows_ holds
    std::int32_t payments_ = 0;
    std::vector<double> discounts_;
    // The discounts asked for, and those discounts_ holds: the same
    // interest and last row reuse them.
    const qnRateSchedule* interest_ = nullptr;
    std::int64_t lastRow_ = -1;
    const qnRateSchedule* heldInterest_ = nullptr;
    std::int64_t heldLastRow_ = -1;
};

}  // namespace qn::core::detail
