// Yearly folding of annuity detail rows.
#include "core/year_table.h"

#include <algorithm>
#include <cmath>

#include "core/detail_layouts.h"
#include "core/detail_record.h"
#include "runtime/calc_constants.h"

namespace qn::core::detail {

namespace {

namespace certain = layout::certain;
namespace single_life = layout::single_life;
static_assert(layout::SameColumn(certain::kTime, single_life::kTime));
constexpr int kTime = single_life::kTime;
// Each row is followed by the yearly discount column.
constexpr std::int32_t kCertainWidth = certain::kColumns + 1, kSingleLifeWidth = single_life::kColumns + 1;

// The rows of a single-life annuity or of an annuity certain, in the
// caller's layout of request -2.
struct Rows {
    const qnDetailRecord& d;
    const double* Row(std::int32_t i) const { return d.rows + static_cast<std::int64_t>(i) * d.valuesPerRow; }
    double V(std::int32_t year) const { return Row(year)[d.valuesPerRow - 1]; }
    bool Certain() const { return d.valuesPerRow == kCertainWidth; }
    double Time(const double* r) const { return r[kTime]; }
    double Expected(const double* r) const {
        return Certain() ? r[certain::kPayment] : r[single_life::kSurvival] * r[single_life::kPayment];
    }
    double Value(const double* r) const {
        return Certain() ? r[certain::kPaymentValue] : r[single_life::kPaymentValue];
    }
};

// The time whose whole years are a payment's year (see PaymentYear): year
// y holds the payments whose YearTime lies below y + 1.
inline double YearTime(double t, bool immediate) {
    return immediate ? t - qn::runtime::kImmediateYearReach : t + qn::runtime::kDueYearReach;
}

// The fold of one annuity's rows, read through `rows` (the caller's layout
// or the year fold's own).
template <class Reader>
bool Fold(const Reader& rows, std::int32_t rowCount, double value, double weight, bool immediate, YearColumns out) {
    // The rows leave out what the value applies to all of them (the
    // survival over a deferral): it scales the payments and values alike.
    double total = 0.0;
    for (std::int32_t i = 0; i < rowCount; ++i) total += rows.Value(rows.Row(i));
    const double lead = total != 0.0 ? value / total : 0.0;
    const std::int32_t first = std::max(0, PaymentYear(rows.Time(rows.Row(0)), immediate));
    const std::int32_t last = PaymentYear(rows.Time(rows.Row(rowCount - 1)), immediate);
    // The running value of the year after the last payment is 0 and is not
    // stored, so the last payment year itself must fit.
    if (last >= kTableYears || last < first) return false;
    double R = value;
    for (std::int32_t y = 0; y < first; ++y) {
        out.second[y * out.stride] += weight * R;
        R = R * rows.V(y) / rows.V(y + 1);
    }
    std::int32_t i = 0;
    for (std::int32_t y = first; y <= last; ++y) {
        out.second[y * out.stride] += weight * R;
        double paid = 0.0, present = 0.0;
        // A payment falls in year y or before when its time, taken as
        // PaymentYear takes it, lies before the end of year y (the year's
        // test without its conversion).
        const double yearEnd = y + 1.0;
        for (; i < rowCount && YearTime(rows.Time(rows.Row(i)), immediate) < yearEnd; ++i) {
            const double* r = rows.Row(i);
            paid += rows.Expected(r);
            present += lead * rows.Value(r);
        }
        out.first[y * out.stride] += weight * lead * paid;
        R = (R - present / rows.V(y)) * rows.V(y) / rows.V(y + 1);
    }
    return true;
}

}  // namespace

std::int32_t PaymentYear(double t, bool immediate) {
    const double year = std::trunc(YearTime(t, immediate));
    // Beyond any table either way (NaN too): saturated, never converted out
    // of range.
    if (!(year < kTableYears)) return kTableYears;
    return year < 0.0 ? -1 : static_cast<std::int32_t>(year);
}

bool FoldDetailIntoYears(const qnDetailRecord& detail, double value, double weight, bool immediate,
                         YearColumns out) {
    if (detail.rows == nullptr || detail.rowCount <= 0 ||
        (detail.valuesPerRow != kCertainWidth && detail.valuesPerRow < kSingleLifeWidth))
        return false;
    return Fold(Rows{detail}, detail.rowCount, value, weight, immediate, out);
}

void YearFold::Begin(std::int32_t payments) {
    heldInterest_ = nullptr;
    heldLastRow_ = -1;
    Start(payments);
}

void YearFold::Start(std::int32_t payments) {
    if (payments > capacity_) {
        rows_ = std::make_unique_for_overwrite<double[]>(3 * static_cast<std::size_t>(payments));
        capacity_ = payments;
    }
    payments_ = payments;
}

void YearFold::Discounts(const qnRateSchedule* interest, double lastPaymentTime) {
    interest_ = interest;
    lastRow_ = qnDetailColumnLastRow(1, lastPaymentTime);
}

bool YearFold::AddTo(double value, double weight, YearColumns out) {
    if (payments_ <= 0) return false;
    // A last payment this far out falls past the table's last year, which
    // the fold refuses: its discounts are never needed.
    constexpr std::int64_t kMostRows = 1 << 16;
    if (lastRow_ < 0 || lastRow_ > kMostRows) return false;
    if (interest_ != heldInterest_ || lastRow_ != heldLastRow_) {
        // The fold reads v(0) to v(last payment year + 1), within the
        // column's rows; room for the table's years all the same.
        const auto rows = static_cast<std::size_t>(std::max<std::int64_t>(lastRow_ + 1, kTableYears + 1));
        if (discounts_.size() < rows) discounts_.resize(rows);
        qnRateSchedule::WriteYearlyDiscounts(interest_, discounts_.data(), 1, static_cast<std::int32_t>(lastRow_));
        heldInterest_ = interest_;
        heldLastRow_ = lastRow_;
    }
    struct Reader {
        const double* rows;
        const double* v;
        const double* Row(std::int32_t i) const { return rows + 3 * static_cast<std::int64_t>(i); }
        double Time(const double* r) const { return r[0]; }
        double Expected(const double* r) const { return r[1]; }
        double Value(const double* r) const { return r[2]; }
        double V(std::int32_t year) const { return v[year]; }
    };
    return Fold(Reader{rows_.get(), discounts_.data()}, payments_, value, weight, false, out);
}

}  // namespace qn::core::detail
