#pragma once
// The certain annuity's numeric kernels: its payment loop, which walks the
// payments from the last to the first and writes each one's row of a
// record, and the level sum, which gives the loop's value to the bit at one
// interest rate and one cost-of-living factor without the walk. The export
// (core/exports_annuity.cpp) checks the arguments, lays out the schedule,
// the iterator and the record, and picks the kernel.
#include <cstdint>

#include "core/detail_layouts.h"
#include "core/detail_record.h"
#include "core/payment_iterator.h"
#include "core/payment_schedule.h"

namespace qn::core::detail {

// The certain payments at one interest rate and one cost-of-living factor,
// with no record: the walk's own arithmetic, in its order, without the
// walk. Every payment but the last is the factor over the frequency, every
// discount the one after it times the step, and the sum runs from the last
// payment back, so the value is the payment loop's to the bit. Four
// payments a turn, which keeps the loop's own count and test out of the
// way of the two chains of products and sums.
inline double LevelCertainPayments(const qnPaymentIterator& it, double lastWeight, double share) {
    const double s = it.DiscountStep();
    const double payment = it.Cola() * share;
    double v = it.V();
    // From +0, as the loop's sum: a last payment of nothing at a negative
    // factor adds -0, which leaves +0 as it is.
    double sum = 0.0;
    sum += lastWeight * it.Cola() * share * v;
    std::int32_t left = it.Remaining() - 1;
    for (; left >= 4; left -= 4) {
        v *= s;
        sum += payment * v;
        v *= s;
        sum += payment * v;
        v *= s;
        sum += payment * v;
        v *= s;
        sum += payment * v;
    }
    for (; left > 0; --left) {
        v *= s;
        sum += payment * v;
    }
    return sum;
}

// The certain payments from the last to the first, each with its row of
// the record as `Cells` says.
template <qnDetailCells Cells>
[[gnu::always_inline]] inline double CertainPayments(qnPaymentIterator& it, const qnPaymentSchedule& schedule,
                                                     std::int32_t m, qnDetailRecord* detail) {
    const std::int32_t count = it.Remaining();
    const double share = 1.0 / m;
    if constexpr (Cells == qnDetailCells::None) {
        if (it.FlatAndLevel()) return LevelCertainPayments(it, schedule.lastWeight, share);
    }
    double sum = 0.0;
    do {
        const std::int32_t k = it.Index();
        const double weight = k == count - 1 ? schedule.lastWeight : 1.0;
        const double payment = weight * it.Cola() * share;
        const double value = payment * it.V();
        sum += value;
        if constexpr (Cells != qnDetailCells::None) {
            double* row = qnDetailPaymentRow<Cells>(detail, k, layout::certain::kColumns);
            using namespace layout::certain;
            row[kTime] = it.Time();
            row[kPayment] = payment;
            row[kDiscount] = it.V();
            row[kPaymentValue] = value;
        }
    } while (it.Next());
    return sum;
}

// The payments writing a record's rows, compiled on their own, so that the
// loop's registers do not change with the code around the call.
template <qnDetailCells Cells>
[[gnu::noinline]] double CertainPaymentsWritingRows(qnPaymentIterator& it, const qnPaymentSchedule& schedule,
                                                    std::int32_t m, qnDetailRecord* detail) {
    return CertainPayments<Cells>(it, schedule, m, detail);
}

}  // namespace qn::core::detail
