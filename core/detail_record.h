#pragma once
// What the cells of a detail record hold, decided here for every
// calculation that writes one; the cells are written here or through the
// rows this module hands out. A calculation lays out its family's columns
// (core/detail_layouts.h), one row a payment in time order; requests 2 and
// -2 (3 and -3) add the discount column: v at each whole year (quarter) k
// from time 0 to one whole year beyond the year of the last payment. Every
// other request uses the family's columns as they stand. A pooled block
// keeps whatever it held before, so every cell a layout describes is
// written by the call, each where its row is written:
// - a payment row by the calculation's walk, which sets the row's cell of
//   the discount column to 0 as it writes the row when the column stops
//   short of the calculation's rows (qnDetailPaymentRow; the single-life
//   rows through qnDetailSingleLifeRow);
// - the row the life cores clear after the payments (qnDetailClearAfterLast);
// - after the walk, the discount column, over the payment rows as far as
//   it reaches and on the rows beyond them, which hold it alone, their
//   other cells 0 (qnDetailLayout::WriteColumn);
// - the rows of a cover begun in the past, moved down one for the running
//   period's row (qnDetailMoveRowsDown).
// The zero-value records of a life beyond its table are one row of their
// own layout (qnDetailZeroSingle and its siblings).
// Whatever a calculation leaves in the record, the reversion describes it
// at the end as its own 151 yearly pairs (qnDetailYearPairs), or as nothing
// (qnDetailEmpty).
#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "core/detail_layouts.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"

// Column counts of the calculation families (core/detail_layouts.h).
inline constexpr std::int32_t qnSingleAnnuityColumns = qn::core::layout::single_life::kColumns;
inline constexpr std::int32_t qnJointAnnuityColumns = qn::core::layout::joint_life::kColumns;
inline constexpr std::int32_t qnLastSurvivorAnnuityColumns = qn::core::layout::joint_survivor::kColumns;
inline constexpr std::int32_t qnSingleInsuranceColumns = qn::core::layout::life_insurance::kColumns;
inline constexpr std::int32_t qnJointInsuranceColumns = qn::core::layout::two_life_insurance::kColumns;
inline constexpr std::int32_t qnLastSurvivorInsuranceColumns =
    qn::core::layout::two_life_insurance::kLastSurvivorColumns;

// Rows a year of the discount column a request asks for: 1 for requests
// 2 and -2 (v(k), k years), 4 for 3 and -3 (v(k/4)), 0 for every other
// request, which adds no column.
inline std::int32_t qnDetailDiscountSteps(std::int32_t request) {
    if (request == 2 || request == -2) return 1;
    if (request == 3 || request == -3) return 4;
    return 0;
}

// A last row no record reaches: that of a column for payments too far away
// to fit any record (an infinite time, NaN).
inline constexpr std::int64_t qnDetailNoColumnRoom = 2147483647;

// The last row of a column of `steps` rows a year (1 or 4) for payments
// that end at `lastPaymentTime`: one whole year beyond the year of the
// last payment. A time too far away is answered before it becomes a count.
inline std::int64_t qnDetailColumnLastRow(std::int32_t steps, double lastPaymentTime) {
    // Years of payments from which no discount column fits any record: its
    // rows, one a year or four, would outnumber the doubles of the largest
    // block (1.5 million) many times over, while four rows a year of this
    // many years still count in 32 bits.
    constexpr double kMostColumnYears = 5e8;
    // Payments before time 0 end the column where a payment at 0 does.
    const double years = std::max(lastPaymentTime, 0.0);
    if (!(years < kMostColumnYears)) return qnDetailNoColumnRoom;
    return steps * (static_cast<std::int64_t>(years) + 2);
}

// The last row of the discount column a request adds for payments that end
// at `lastPaymentTime`; -1 for a request that adds none.
inline std::int64_t qnDetailDiscountLastRow(std::int32_t request, double lastPaymentTime) {
    const std::int32_t steps = qnDetailDiscountSteps(request);
    return steps == 0 ? -1 : qnDetailColumnLastRow(steps, lastPaymentTime);
}

// A record left with no rows described.
inline void qnDetailEmpty(qnDetailRecord* detail) {
    detail->rowCount = 0;
    detail->valuesPerRow = 0;
}

inline double* qnDetailRow(qnDetailRecord* detail, std::int32_t row) {
    return detail->rows + static_cast<std::int64_t>(row) * detail->valuesPerRow;
}

// How a calculation's walk writes its payment rows: not at all (the value
// alone), its family's columns, or those and the row's cell of the
// discount column.
enum class qnDetailCells { None, Family, WithColumn };

// A record's rows and their width, read once before a walk: a walk that
// reads them through the record at each row may read them again after
// every cell it writes.
struct qnDetailRows {
    double* rows = nullptr;
    std::int64_t perRow = 0;
};
inline qnDetailRows qnDetailRowsOf(const qnDetailRecord* detail) { return {detail->rows, detail->valuesPerRow}; }

// Row k, where a walk writes its family's `columns` cells: with a discount
// column, the row's cell of it is set to 0 here (the column, written after
// the walk, holds v there as far as it reaches).
template <qnDetailCells Cells>
[[gnu::always_inline]] inline double* qnDetailPaymentRow(qnDetailRows at, std::int32_t k, std::int32_t columns) {
    double* r = at.rows + k * at.perRow;
    if constexpr (Cells == qnDetailCells::WithColumn) r[columns] = 0.0;
    return r;
}
template <qnDetailCells Cells>
[[gnu::always_inline]] inline double* qnDetailPaymentRow(qnDetailRecord* detail, std::int32_t k, std::int32_t columns) {
    return qnDetailPaymentRow<Cells>(qnDetailRowsOf(detail), k, columns);
}

// Row k of a single-life payment (or a certain payment of one life): its
// family's columns.
template <qnDetailCells Cells>
[[gnu::always_inline]] inline void qnDetailSingleLifeRow(qnDetailRows at, std::int32_t k, double time, double age,
                                                         double payment, double survival, double v, double value) {
    if constexpr (Cells != qnDetailCells::None) {
        using namespace qn::core::layout::single_life;
        double* r = qnDetailPaymentRow<Cells>(at, k, kColumns);
        r[kTime] = time;
        r[kAge] = age;
        r[kPayment] = payment;
        r[kSurvival] = survival;
        r[kDiscount] = v;
        r[kPaymentValue] = value;
    }
}

// One calculation's layout of a record: `columns` family columns and
// `rows` rows the calculation writes (its payment rows, and the row it
// clears after them), with the discount column the record's request asks
// for, reaching one whole year beyond the year of `lastPaymentTime`.
class qnDetailLayout {
public:
    // Sets the record's row width and timing flag; when the rows or the
    // column would not fit the block, the record is left empty (no rows)
    // and Fits() is false: the calculation then fails instead of writing
    // past the block.
    qnDetailLayout(qnDetailRecord* detail, std::int32_t columns, std::int32_t rows, double lastPaymentTime, bool timing)
        : detail_(detail), columns_(columns), rows_(rows), steps_(qnDetailDiscountSteps(detail->request)) {
        if (steps_ != 0) columnLast_ = qnDetailColumnLastRow(steps_, lastPaymentTime);
        const std::int32_t perRow = columns + (steps_ != 0 ? 1 : 0);
        const std::int64_t needed = std::max<std::int64_t>(rows, columnLast_ + 1);
        fits_ = rows >= 0 && needed <= qnDetailRowCapacity(detail, perRow);
        if (!fits_) {
            qnDetailEmpty(detail);
            return;
        }
        detail->valuesPerRow = perRow;
        detail->timing = timing ? 1 : 0;
    }
    bool Fits() const { return fits_; }
    // Whether the walk sets each payment row's cell of the discount column
    // to 0: only when the column stops short of the rows the calculation
    // writes (payments more often than the column's steps). A column that
    // reaches every row writes each of their cells of it after the walk.
    bool WalkClearsColumn() const { return steps_ != 0 && columnLast_ + 1 < rows_; }
    // After the walk, on a layout that fits: the discount column over the
    // rows as far as it reaches, and the rows beyond the calculation's
    // rows, which hold the column alone (their other cells 0).
    void WriteColumn(const qnRateSchedule* interest) const {
        if (columnLast_ < 0) return;
        const std::int64_t perRow = columns_ + 1;
        double* const rows = detail_->rows;
        // The rows beyond the calculation's: 0, then the column over them.
        if (columnLast_ >= rows_) std::fill(rows + rows_ * perRow, rows + (columnLast_ + 1) * perRow, 0.0);
        const auto last = static_cast<std::int32_t>(columnLast_);
        const auto stride = static_cast<std::int32_t>(perRow);
        if (steps_ == 1) {
            qnRateSchedule::WriteYearlyDiscounts(interest, rows + columns_, stride, last);
        } else {
            qnRateSchedule::WriteQuarterlyDiscounts(interest, rows + columns_, stride, last);
        }
    }

private:
    qnDetailRecord* detail_;
    std::int32_t columns_;
    std::int32_t rows_;
    std::int32_t steps_;  // rows of the column a year: 1, 4, or 0 for none
    std::int64_t columnLast_ = -1;
    bool fits_ = false;
};

// The row after the last payment of a life core, in a record of `columns`
// family columns: 0 in every cell, its discount-column cell too (the
// column writes it where it reaches), but for the discount at payment `v`
// in column `vColumn`.
template <qnDetailCells Cells>
inline void qnDetailClearAfterLast(qnDetailRecord* detail, std::int32_t row, std::int32_t columns, std::int32_t vColumn,
                                   double v) {
    double* r = qnDetailPaymentRow<Cells>(detail, row, columns);
    std::fill(r, r + columns, 0.0);
    r[vColumn] = v;
}

// Header and two rows of `columns` cells, 0 but for 1 in the last cell of
// row 1, of a one-row record (a life beyond its table); null when there is
// no record or it does not fit.
double* qnDetailOneRow(qnDetailRecord* detail, std::int32_t columns, bool immediate);

// What a zero-value record shows of the walk's first payment: its
// cost-of-living factor and discount.
struct qnDetailFirstPayment {
    double cola;
    double v;
};

// A cell of a one-row record.
struct qnDetailCell {
    std::int32_t column;
    double value;
};

// The one-row record of a life that starts beyond the end of its table, in
// a layout of `columns` family columns and the yearly discount column: the
// given cells of row 0, every other cell 0, 1 in the discount column, and
// the marker of row 1; without a record, or one too small, nothing. 0, the
// value.
double qnDetailZeroRecord(qnDetailRecord* detail, std::int32_t columns, bool immediate,
                          std::initializer_list<qnDetailCell> cells);

// The one-row records, one a family, showing the first payment.
inline double qnDetailZeroSingle(qnDetailFirstPayment first, double age, double startAge, double term,
                                 std::int32_t m, bool immediate, qnDetailRecord* detail) {
    // The one-life insurance record shares these columns.
    using namespace qn::core::layout::single_life;
    const double payment = term < 1.0 / m ? first.cola * term : first.cola / m;
    return qnDetailZeroRecord(detail, kColumns, immediate,
                              {{kTime, startAge - age}, {kAge, startAge}, {kPayment, payment}, {kDiscount, first.v}});
}
inline double qnDetailZeroJoint(qnDetailFirstPayment first, double age1, double startAge1, double startAge2,
                                std::int32_t m, bool immediate, qnDetailRecord* detail) {
    using namespace qn::core::layout::joint_life;
    return qnDetailZeroRecord(detail, kColumns, immediate,
                              {{kTime, startAge1 - age1},
                               {kAge1, startAge1},
                               {kAge2, startAge2},
                               {kPayment, first.cola / m},
                               {kDiscount, first.v}});
}
inline double qnDetailZeroTwoLifeInsurance(qnDetailFirstPayment first, double age1, double startAge1,
                                           double startAge2, std::int32_t m, bool immediate,
                                           qnDetailRecord* detail) {
    using namespace qn::core::layout::two_life_insurance;
    return qnDetailZeroRecord(
        detail, kColumns, immediate,
        {{kTimeAtEnd, startAge1 - age1 + 1.0 / m}, {kAge1, startAge1}, {kAge2, startAge2}, {kAmount, first.cola}});
}
inline double qnDetailZeroLastSurvivor(qnDetailFirstPayment first, double age1, double startAge1, double startAge2,
                                       double continueTo1, double continueTo2, std::int32_t m, bool immediate,
                                       qnDetailRecord* detail) {
    using namespace qn::core::layout::joint_survivor;
    return qnDetailZeroRecord(detail, kColumns, immediate,
                              {{kTime, startAge1 - age1},
                               {kAge1, startAge1},
                               {kAge2, startAge2},
                               {kLife1Payment, continueTo1 * first.cola / m},
                               {kLife2Payment, continueTo2 * first.cola / m},
                               {kJointPayment, (1.0 - continueTo1 - continueTo2) * first.cola / m},
                               {kDiscount, first.v}});
}

// Moves the `columns` cells of the rows a calculation wrote (rowCount
// rows, with the cleared row after them) one row down, for a row that goes
// first (the running period of a cover begun in the past); the discount
// column written for the whole record (payments ending at
// `lastPaymentTime`) stays where it is, and the row the move adds holds 0
// in it when the column does not reach it. False, with nothing moved, when
// one more row does not fit.
bool qnDetailMoveRowsDown(qnDetailRecord* detail, std::int32_t columns, double lastPaymentTime);

// `years` yearly pairs (2 x years values) put at the start of the rows and
// described as they are: `years` rows of 2, no other cell; the pairs'
// place in the record. Null, with the record empty, when they do not fit.
double* qnDetailYearPairs(qnDetailRecord* detail, const double* pairs, std::int32_t years);
