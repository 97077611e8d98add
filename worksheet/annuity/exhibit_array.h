#pragma once
// Writing an exhibit: the result array, its cells, and the record's
// discount column read within the record.
#include <cmath>
#include <cstdint>

#include "platform/toolkit/xloper.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"
#include "worksheet/annuity/exhibit_numeric.h"
#include "worksheet/common/exhibit_plumbing.h"
#include "worksheet/common/padding_bound.h"

namespace qn::worksheet::annuity {

// A cell never shows -0: a payment of 0 times a negative factor is 0.
inline void PutNum(CXlOper& result, int row, int column, double v) { result.SetCellNum(row, column, v + 0.0); }
inline void PutText(CXlOper& result, int row, int column, const char16_t* text) {
    result.Cell(row, column).SetString(text);
}

// Title row and header row of a detail exhibit.
inline void PutDetailHeading(CXlOper& result, const char16_t* title, double value, const char16_t* const* headers,
                             int count) {
    PutText(result, 0, 0, title);
    PutNum(result, 0, 1, value);
    for (int c = 0; c < count; ++c) PutText(result, 2, c, headers[c]);
}

// Request 1: title, value and headings over the record's rows from row 3,
// the first `columns` values of each, blanks below down to the calling
// range within the padding bound; the rows go straight into the array as it
// is made.
inline void PutPaymentDetail(CXlOper& result, const char16_t* title, double value, int callerRows,
                             const qnDetailRecord* d, int columns, const char16_t* const* headers, int headerCount) {
    qnAllocResultArray(result, qnPaddedRows(d->rowCount + 3, columns, callerRows), columns, CXlOper(u""),
                       {.firstRow = 3, .rowCount = d->rowCount, .values = d->rows, .stride = d->valuesPerRow});
    PutDetailHeading(result, title, value, headers, headerCount);
}

// One payment row of a record.
inline const double* DetailRow(const qnDetailRecord* d, std::int32_t k) {
    return d->rows + static_cast<std::int64_t>(k) * d->valuesPerRow;
}

// The last row whose payment has a value (its present value, in column
// `valueColumn`, is not 0), or -1 when none has. After the period it falls
// in nothing is left to pay: the value an exhibit shows there is 0, not the
// rounding its steps leave.
inline std::int32_t LastValuedRow(const qnDetailRecord* d, int valueColumn) {
    for (std::int32_t k = d->rowCount - 1; k >= 0; --k)
        if (DetailRow(d, k)[valueColumn] != 0.0) return k;
    return -1;
}

// The discount at the start of period p: the record's last column where
// the record holds that row, else the interest schedule itself, so a short
// record is never read past. The one-row records of a life beyond its table
// carry the column for two periods only; a cell there that holds no
// discount (none is 0 or less) is taken from the schedule as well.
class DiscountColumn {
public:
    DiscountColumn(const qnDetailRecord* d, const qnRateSchedule* interest, int perYear)
        : d_(d), interest_(interest), perYear_(perYear),
          readable_(qnDetailRowCapacity(d, d->valuesPerRow)) {}
    double operator[](std::int32_t p) const {
        if (p >= 0 && p < readable_) {
            const double v = DetailRow(d_, p)[d_->valuesPerRow - 1];
            if (v > 0.0 && std::isfinite(v)) return v;
        }
        return qnRateSchedule::DiscountAt(interest_, static_cast<double>(p) / perYear_);
    }
    // V at the start of period p rolled to the start of period p + 1, after
    // the payments of p worth `paid` (discounted to time 0) have left.
    double Roll(double v, std::int32_t p, double paid) const {
        const double dp = (*this)[p];
        return (v - paid / dp) * dp / (*this)[p + 1];
    }

private:
    const qnDetailRecord* d_;
    const qnRateSchedule* interest_;
    int perYear_;
    std::int32_t readable_;
};

}  // namespace qn::worksheet::annuity
