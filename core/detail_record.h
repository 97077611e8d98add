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
//
// A record the library lays out for its own year fold (the reversion's
// spouse annuities, qnDetailFor::YearFold) holds only what the fold reads:
// a row of three cells a payment (time, expected payment, value), then the
// yearly discounts v(0), v(1), ... one after another. Whatever a
// calculation leaves in the record, the reversion describes it at the end
// as its own 151 yearly pairs (qnDetailYearPairs), or as nothing
// (qnDetailEmpty).
#include <algorithm>
#include <cstdint>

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
// alone), its family's columns, those and the row's cell of the discount
// column, or the year fold's three cells.
enum class qnDetailCells { None, Family, WithColumn, YearFold };

// Whom a record is laid out for: its caller, as the request asks, or the
// library's own year fold.
enum class qnDetailFor { Caller, YearFold };

// The year fold's row: a payment's time, its expected payment (survival
// times payment) and its value.
namespace qn::core::layout::year_fold {
enum : std::int32_t { kTime, kExpected, kValue, kColumns };
}

// Row k, where a walk writes its family's `columns` cells: with a discount
// column, the row's cell of it is set to 0 here (the column, written after
// the walk, holds v there as far as it reaches).
template <qnDetailCells Cells>
[[gnu::always_inline]] inline double* qnDetailPaymentRow(qnDetailRecord* detail, std::int32_t k, std::int32_t columns) {
    double* r = qnDetailRow(detail, k);
    if constexpr (Cells == qnDetailCells::WithColumn) r[columns] = 0.0;
    return r;
}

// Row k of a single-life payment (or a certain payment of one life): its
// family's columns, or the year fold's cells.
template <qnDetailCells Cells>
[[gnu::always_inline]] inline void qnDetailSingleLifeRow(qnDetailRecord* detail, std::int32_t k, double time,
                                                         double age, double payment, double survival, double v,
                                                         double value) {
    if constexpr (Cells == qnDetailCells::YearFold) {
        using namespace qn::core::layout::year_fold;
        double* r = detail->rows + static_cast<std::int64_t>(k) * kColumns;
        r[kTime] = time;
        r[kExpected] = survival * payment;
        r[kValue] = value;
    } else if constexpr (Cells != qnDetailCells::None) {
        using namespace qn::core::layout::single_life;
        double* r = qnDetailPaymentRow<Cells>(detail, k, kColumns);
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

// A record laid out for the year fold: `rows` rows of the fold's three
// cells, then the yearly discounts, one after another, from time 0 to one
// whole year beyond the year of `lastPaymentTime`.
class qnDetailYearFoldLayout {
public:
    // Sets the record's row width and timing flag; when the rows and the
    // discounts would not fit the block, the record is left empty and
    // Fits() is false.
    qnDetailYearFoldLayout(qnDetailRecord* detail, std::int32_t rows, double lastPaymentTime, bool timing)
        : detail_(detail), rows_(rows), columnLast_(qnDetailColumnLastRow(1, lastPaymentTime)) {
        using qn::core::layout::year_fold::kColumns;
        const std::int64_t capacity = qnDetailRowCapacity(detail, 1);
        fits_ = rows >= 0 && columnLast_ < capacity && rows <= (capacity - columnLast_ - 1) / kColumns;
        if (!fits_) {
            qnDetailEmpty(detail);
            return;
        }
        detail->valuesPerRow = kColumns;
        detail->timing = timing ? 1 : 0;
    }
    bool Fits() const { return fits_; }
    // After the walk, on a layout that fits: the discounts after the rows.
    void WriteColumn(const qnRateSchedule* interest) const {
        double* const after = detail_->rows + std::int64_t{rows_} * qn::core::layout::year_fold::kColumns;
        qnRateSchedule::WriteYearlyDiscounts(interest, after, 1, static_cast<std::int32_t>(columnLast_));
    }

private:
    qnDetailRecord* detail_;
    std::int32_t rows_;
    std::int64_t columnLast_;
    bool fits_ = false;
};

// The year fold's reading of a record laid out for it: `rowCount` rows,
// then the yearly discounts.
struct qnDetailFoldRows {
    const qnDetailRecord& d;
    const double* Row(std::int32_t i) const {
        return d.rows + static_cast<std::int64_t>(i) * qn::core::layout::year_fold::kColumns;
    }
    double Time(const double* r) const { return r[qn::core::layout::year_fold::kTime]; }
    double Expected(const double* r) const { return r[qn::core::layout::year_fold::kExpected]; }
    double Value(const double* r) const { return r[qn::core::layout::year_fold::kValue]; }
    double V(std::int32_t year) const { return Row(d.rowCount)[year]; }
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

class qnPaymentIterator;

// The one-row records of a life that starts beyond the end of its table,
// one a family, in `detail`: each steps `it` to its first payment, whose cost-of-living
// factor and discount the row shows, and answers 0, the value; without a
// record it writes nothing. The single-life record laid out for the year
// fold (ForYearFold) is its one row (nothing expected, value 0) and the
// yearly discounts of the iterator's interest.
double qnDetailZeroSingle(qnPaymentIterator& it, double age, double startAge, double term, std::int32_t m,
                          bool immediate, qnDetailRecord* detail);
double qnDetailZeroSingleForYearFold(qnPaymentIterator& it, double age, double startAge, bool immediate,
                                     qnDetailRecord* detail);
double qnDetailZeroJoint(qnPaymentIterator& it, double age1, double startAge1, double startAge2, std::int32_t m,
                         bool immediate, qnDetailRecord* detail);
double qnDetailZeroTwoLifeInsurance(qnPaymentIterator& it, double age1, double startAge1, double startAge2,
                                    std::int32_t m, bool immediate, qnDetailRecord* detail);
double qnDetailZeroLastSurvivor(qnPaymentIterator& it, double age1, double startAge1, double startAge2,
                                double continueTo1, double continueTo2, std::int32_t m, bool immediate,
                                qnDetailRecord* detail);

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
