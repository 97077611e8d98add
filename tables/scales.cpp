#include "tables/scales.h"

#include <algorithm>
#include <cmath>

// -------------------------------------------------------------- two-axis

qnScale2D::qnScale2D(std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstYear,
                     std::int16_t lastYear, const double* values)
    : firstAge_(firstAge), lastAge_(lastAge), firstYear_(firstYear), lastYear_(lastYear) {
    dimension_ = 5;
    const std::size_t count = static_cast<std::size_t>(AgeCount()) * static_cast<std::size_t>(YearCount());
    if (values != nullptr)
        values_.assign(values, values + count);
    else
        values_.assign(count, 0.0);
}

std::unique_ptr<qnArrayType> qnScale2D::Clone() const { return std::make_unique<qnScale2D>(*this); }

double qnScale2D::Stored(int age, int year) const {
    if (values_.empty()) return 0.0;
    year = std::clamp(year, int{firstYear_}, int{lastYear_});
    return values_[static_cast<std::size_t>((age - firstAge_) * YearCount() + (year - firstYear_))];
}

double qnScale2D::ValueAt(std::int16_t age, std::int16_t year) const {
    if (age < firstAge_ || age > lastAge_ || YearCount() == 0) return 0.0;
    return Stored(age, year);
}

double qnScale2D::RateAt(std::int16_t age, std::int16_t year) const {
    return year > 1899 ? ValueAt(age, year) : -9999.0;
}

double qnScale2D::ImprovementFactor(std::int16_t age, std::int16_t from, std::int16_t to) const {
    if (age < firstAge_ || age > lastAge_ || from == to || YearCount() == 0) return 1.0;
    const int lo = std::min<int>(from, to) + 1;
    const int hi = std::max<int>(from, to);
    double factor = 1.0;
    // Years before the range use the first year's rate, years after it the
    // last year's, each as one power.
    const int before = std::max(0, std::min(hi, firstYear_ - 1) - lo + 1);
    if (before > 0) factor *= std::pow(1.0 - Stored(age, firstYear_), before);
    for (int y = std::max(lo, int{firstYear_}); y <= std::min(hi, int{lastYear_}); ++y)
        factor *= 1.0 - Stored(age, y);
    const int after = std::max(0, hi - std::max(lo, lastYear_ + 1) + 1);
    if (after > 0) factor *= std::pow(1.0 - Stored(age, lastYear_), after);
    return to < from ? 1.0 / factor : factor;
}

void qnScale2D::SetCell(std::int16_t age, std::int16_t year, double value) {
    if (age < firstAge_ || age > lastAge_ || year < firstYear_ || year > lastYear_ || values_.empty()) return;
    values_[static_cast<std::size_t>((age - firstAge_) * YearCount() + (year - firstYear_))] = value;
}

// -------------------------------------------------------------- computed

namespace {
void RangeOf(const qnArrayType& t, int& first, int& last) {
    if (t.HasAgeRange()) {
        first = t.FirstAge();
        last = t.LastAge();
    } else {
        first = t.FirstRow();
        last = t.LastRow();
    }
}
}  // namespace

qnComputedScale::qnComputedScale(const qnArrayType& base, const qnArrayType* second, char combine)
    : combine_(combine) {
    base_ = base.Clone();
    if (!base_) qnThrow(qnErrNotValid);
    if (second != nullptr) {
        second_ = second->Clone();
        if (!second_) qnThrow(qnErrNotValid);
    }
    kind_ = qnKindScale;
    SetKind(qnKindScale);
    dimension_ = (second_ && second_->GetDimension() == 5) ? 5 : base_->GetDimension();
    int first = 0, last = 0;
    RangeOf(*base_, first, last);
    if (second_) {
        int f2 = 0, l2 = 0;
        RangeOf(*second_, f2, l2);
        first = std::min(first, f2);
        last = std::max(last, l2);
    }
    firstAge_ = static_cast<std::int16_t>(first);
    lastAge_ = static_cast<std::int16_t>(last);
}

qnComputedScale::qnComputedScale(const qnComputedScale& other)
    : qnArrayType(other), base_(other.base_->Clone()), second_(other.second_ ? other.second_->Clone() : nullptr),
      combine_(other.combine_), firstAge_(other.firstAge_), lastAge_(other.lastAge_), shift_(other.shift_),
      pending_(other.pending_) {
    if (!base_ || (other.second_ && !second_)) qnThrow(qnErrNotValid);
}

std::unique_ptr<qnArrayType> qnComputedScale::Clone() const { return std::make_unique<qnComputedScale>(*this); }

void qnComputedScale::ShiftAges(std::int16_t n) {
    shift_ = static_cast<std::int16_t>(shift_ + n);
    firstAge_ = static_cast<std::int16_t>(firstAge_ - n);
    lastAge_ = static_cast<std::int16_t>(lastAge_ - n);
}

void qnComputedScale::Finalize() {
    if (dimension_ == 1) pending_.emplace_back('!', static_cast<double>(lastAge_ + shift_));
}

double qnComputedScale::RateAt(std::int16_t age, std::int16_t year) const {
    if (age < firstAge_ || age > lastAge_) return 0.0;
    const int c = age + shift_;
    const auto c16 = static_cast<std::int16_t>(c);
    double r = base_->RateAt(c16, year);
    if (second_) {
        const double d = second_->RateAt(c16, year);
        if (combine_ == '+')
            r += d;
        else if (combine_ == '-')
            r -= d;
        else
            qnThrow(qnErrNotValid);
    }
    for (const auto& [op, v] : pending_) {
        switch (op) {
        case '*': r *= v; break;
        case '+': r += v; break;
        case '-': r -= v; break;
        case '/': r /= v; break;
        case '^': r = std::pow(r, v); break;
        case '|': r = qnRoundTo(r, static_cast<std::int16_t>(std::trunc(v))); break;
        case '!': r = (c == v) ? 1.0 : std::clamp(r, 0.0, 1.0); break;
        default: qnThrow(qnErrNotValid);
        }
    }
    return r;
}

double qnComputedScale::ImprovementFactor(std::int16_t age, std::int16_t from, std::int16_t to) const {
    if (age < firstAge_ || age > lastAge_ || from == to) return 1.0;
    const int lo = std::min<int>(from, to);
    const int hi = std::max<int>(from, to);
    if (dimension_ == 5 && lo + 1 <= 1899) qnThrow(qnErrNotValid);
    double factor = 1.0;
    for (int y = lo + 1; y <= hi; ++y) factor *= 1.0 - RateAt(age, static_cast<std::int16_t>(y));
    const double result = to < from ? 1.0 / factor : factor;
    if (!std::isfinite(result)) qnThrow(qnErrNotValid);
    return result;
}
