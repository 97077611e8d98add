#include "tables/ultimate_array.h"

#include <algorithm>
#include <cmath>

using qn::tables::detail::ClampRate;

namespace {
std::size_t RangeCount(int first, int last) { return last >= first ? static_cast<std::size_t>(last - first + 1) : 0; }

bool KnownKindAge(int kind, int age, int firstAge) {
    if (qnIsDecrementKind(kind)) return age >= firstAge;
    if (kind == qnKindFactor || kind == qnKindScale || kind == qnKindAdjustment) return age >= 0;
    qnThrow(qnErrIndex);
}
}  // namespace

// ---------------------------------------------------------------- ultimate

qnUltimateArray::qnUltimateArray(std::int16_t firstAge, std::int16_t lastAge)
    : firstAge_(firstAge), lastAge_(lastAge) {
    dimension_ = 1;
    try {
        values_.assign(RangeCount(firstAge, lastAge), 0.0);
    } catch (const std::bad_alloc&) {
        qnThrow(qnErrMemory);
    }
}

qnUltimateArray::qnUltimateArray(std::int16_t firstAge, std::int16_t lastAge, const double* values)
    : qnUltimateArray(firstAge, lastAge) {
    if (values != nullptr) std::copy(values, values + values_.size(), values_.begin());
}

std::unique_ptr<qnArrayType> qnUltimateArray::Clone() const {
    if (kind_ != qnKindScale) return nullptr;
    return std::make_unique<qnUltimateArray>(*this);
}

bool qnUltimateArray::IsValidAge(std::int16_t age) const { return KnownKindAge(kind_, age, firstAge_); }

double qnUltimateArray::ValueWide(int age) const {
    if (age < firstAge_) return LowAgeFill();
    if (age > lastAge_) return HighAgeFill();
    return values_[static_cast<std::size_t>(age - firstAge_)];
}

double qnUltimateArray::Value(std::int16_t age) const { return ValueWide(age); }

double qnUltimateArray::ValueAt(std::int16_t row, std::int16_t column) const {
    return ValueWide(int{row} + int{column});
}

void qnUltimateArray::SetValue(std::int16_t age, double value) {
    if (age < firstAge_ || age > lastAge_) qnThrow(qnErrIndex);
    values_[static_cast<std::size_t>(age - firstAge_)] = value;
}

void qnUltimateArray::Add(double x) { for (double& v : values_) v += x; }
void qnUltimateArray::Subtract(double x) { for (double& v : values_) v -= x; }
void qnUltimateArray::Multiply(double x) { for (double& v : values_) v *= x; }
void qnUltimateArray::Divide(double x) { for (double& v : values_) v /= x; }
void qnUltimateArray::Power(double x) { for (double& v : values_) v = std::pow(v, x); }
void qnUltimateArray::Negate() { for (double& v : values_) v = -v; }
void qnUltimateArray::Round(std::int16_t n) { for (double& v : values_) v = qnRoundTo(v, n); }

void qnUltimateArray::ShiftAges(std::int16_t n) {
    firstAge_ = static_cast<std::int16_t>(firstAge_ - n);
    lastAge_ = static_cast<std::int16_t>(lastAge_ - n);
}

bool qnUltimateArray::Project(const qnArrayType& scale, std::int16_t year) {
    if (year == year_) return true;
    for (int a = firstAge_; a <= lastAge_; ++a)
        values_[static_cast<std::size_t>(a - firstAge_)] *=
            scale.ImprovementFactor(static_cast<std::int16_t>(a), year_, year);
    year_ = year;
    return true;
}

void qnUltimateArray::Finalize() {
    for (double& v : values_) v = ClampRate(v);
    if (!values_.empty() && qnIsLastAgeCertain(kind_)) values_.back() = 1.0;
}

double qnUltimateArray::RateAt(std::int16_t age, std::int16_t) const {
    if (age < firstAge_ || age > lastAge_) return 0.0;
    return values_[static_cast<std::size_t>(age - firstAge_)];
}

double qnUltimateArray::ImprovementFactor(std::int16_t age, std::int16_t from, std::int16_t to) const {
    if (kind_ != qnKindScale) qnThrow(qnErrNotValid);
    if (age < firstAge_ || age > lastAge_ || from == to) return 1.0;
    return std::pow(1.0 - values_[static_cast<std::size_t>(age - firstAge_)],
                    static_cast<double>(int{to} - int{from}));
}

void qnUltimateArray::Values3(std::int16_t age, double out[3]) const {
    if (age >= firstAge_ && int{age} + 2 <= lastAge_) {
        const double* p = values_.data() + (age - firstAge_);
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        return;
    }
    for (int k = 0; k < 3; ++k) out[k] = ValueWide(int{age} + k);
}

void qnUltimateArray::Values2(std::int16_t age, double out[2]) const {
    if (age >= firstAge_ && int{age} + 1 <= lastAge_) {
        const double* p = values_.data() + (age - firstAge_);
        out[0] = p[0];
        out[1] = p[1];
        return;
    }
    for (int k = 0; k < 2; ++k) out[k] = ValueWide(int{age} + k);
}

// ------------------------------------------------------ select and ultimate

qnSelectandUltimateArray::qnSelectandUltimateArray(std::int16_t firstAge, std::int16_t lastAge,
                                                   std::int16_t firstRow, std::int16_t lastRow,
                                                   const std::int16_t* lengths,
                                                   const std::int32_t* offsets)
    : firstAge_(firstAge), lastAge_(lastAge), firstRow_(firstRow), lastRow_(lastRow),
      ultimate_(RangeCount(firstAge, lastAge), 0.0) {
    dimension_ = 2;
    const int rows = RowCount();
    if (rows > 0 && (lengths == nullptr || offsets == nullptr)) qnThrow(qnErrIndex);
    lengths_.assign(lengths, lengths + rows);
    offsets_.assign(offsets, offsets + rows);
    std::int64_t total = 0;
    for (int k = 0; k < rows; ++k) {
        if (lengths_[k] < 0) qnThrow(qnErrIndex);
        total += lengths_[k];
    }
    // Every row's run must lie inside the select values, so that no lookup
    // can read or write outside them.
    for (int k = 0; k < rows; ++k)
        if (offsets_[k] < 0 || std::int64_t{offsets_[k]} + lengths_[k] > total) qnThrow(qnErrIndex);
    select_.assign(static_cast<std::size_t>(total), 0.0);
}

qnSelectandUltimateArray::qnSelectandUltimateArray(std::int16_t firstAge, std::int16_t lastAge,
                                                   const double* ultimate, std::int16_t firstRow,
                                                   std::int16_t lastRow, const std::int16_t* lengths,
                                                   const std::int32_t* offsets, const double* select)
    : qnSelectandUltimateArray(firstAge, lastAge, firstRow, lastRow, lengths, offsets) {
    if (ultimate != nullptr) std::copy(ultimate, ultimate + ultimate_.size(), ultimate_.begin());
    if (select != nullptr) std::copy(select, select + select_.size(), select_.begin());
}

bool qnSelectandUltimateArray::IsValidAge(std::int16_t age) const {
    return KnownKindAge(kind_, age, firstAge_);
}

bool qnSelectandUltimateArray::IsValidRow(std::int16_t row) const {
    if (!qnIsKnownKind(kind_)) qnThrow(qnErrIndex);
    if (row >= firstRow_ && row <= lastRow_) return true;
    return IsValidAge(row);
}

std::int32_t qnSelectandUltimateArray::RowLength(std::int16_t row) const {
    if (row < firstRow_ || row > lastRow_) return 0;
    return lengths_[static_cast<std::size_t>(row - firstRow_)];
}

double qnSelectandUltimateArray::UltimateWide(int age) const {
    if (age < firstAge_) return LowAgeFill();
    if (age > lastAge_) return HighAgeFill();
    return ultimate_[static_cast<std::size_t>(age - firstAge_)];
}

double qnSelectandUltimateArray::Value(std::int16_t age) const { return UltimateWide(age); }

double qnSelectandUltimateArray::ValueAtWide(int row, int column) const {
    if (row >= firstRow_ && row <= lastRow_ && column >= 0) {
        const std::size_t k = static_cast<std::size_t>(row - firstRow_);
        if (column < lengths_[k]) return select_[static_cast<std::size_t>(offsets_[k] + column)];
    }
    // Durations past the select run, negative durations and issue ages
    // outside the select range read the ultimate value of the attained age.
    return UltimateWide(row + column);
}

double qnSelectandUltimateArray::ValueAt(std::int16_t row, std::int16_t column) const {
    return ValueAtWide(row, column);
}

void qnSelectandUltimateArray::SetValue(std::int16_t age, double value) {
    if (age < firstAge_ || age > lastAge_) qnThrow(qnErrIndex);
    ultimate_[static_cast<std::size_t>(age - firstAge_)] = value;
}

void qnSelectandUltimateArray::SetValueAt(std::int16_t row, std::int16_t column, double value) {
    if (row < firstRow_ || row > lastRow_ || column < 0) qnThrow(qnErrIndex);
    const std::size_t k = static_cast<std::size_t>(row - firstRow_);
    if (column >= lengths_[k]) qnThrow(qnErrIndex);
    select_[static_cast<std::size_t>(offsets_[k] + column)] = value;
}

template <class F> void qnSelectandUltimateArray::ForEachValue(F f) {
    for (double& v : ultimate_) f(v);
    for (double& v : select_) f(v);
}

void qnSelectandUltimateArray::Add(double x) { ForEachValue([x](double& v) { v += x; }); }
void qnSelectandUltimateArray::Subtract(double x) { ForEachValue([x](double& v) { v -= x; }); }
void qnSelectandUltimateArray::Multiply(double x) { ForEachValue([x](double& v) { v *= x; }); }
void qnSelectandUltimateArray::Divide(double x) { ForEachValue([x](double& v) { v /= x; }); }
void qnSelectandUltimateArray::Power(double x) { ForEachValue([x](double& v) { v = std::pow(v, x); }); }
void qnSelectandUltimateArray::Negate() { ForEachValue([](double& v) { v = -v; }); }
void qnSelectandUltimateArray::Round(std::int16_t n) { ForEachValue([n](double& v) { v = qnRoundTo(v, n); }); }

void qnSelectandUltimateArray::ShiftAges(std::int16_t n) {
    firstAge_ = static_cast<std::int16_t>(firstAge_ - n);
    lastAge_ = static_cast<std::int16_t>(lastAge_ - n);
    firstRow_ = static_cast<std::int16_t>(firstRow_ - n);
    lastRow_ = static_cast<std::int16_t>(lastRow_ - n);
}

void qnSelectandUltimateArray::Finalize() {
    ForEachValue([](double& v) { v = ClampRate(v); });
    if (!ultimate_.empty() && qnIsLastAgeCertain(kind_)) ultimate_.back() = 1.0;
}

std::int32_t qnSelectandUltimateArray::MaxSelectLength() const {
    std::int32_t m = 0;
    for (std::int16_t l : lengths_) m = std::max<std::int32_t>(m, l);
    return m;
}

std::span<const double> qnSelectandUltimateArray::SelectValues(std::int16_t row) const {
    if (row < firstRow_ || row > lastRow_) qnThrow(qnErrIndex);
    const std::size_t k = static_cast<std::size_t>(row - firstRow_);
    return std::span<const double>(select_).subspan(static_cast<std::size_t>(offsets_[k]),
                                                    static_cast<std::size_t>(lengths_[k]));
}

std::int32_t qnSelectandUltimateArray::BlockBytes() const {
    return static_cast<std::int32_t>(8 * ultimate_.size() + 8 * select_.size() + 6 * lengths_.size());
}

void qnSelectandUltimateArray::Values3(std::int16_t row, std::int16_t column, double out[3]) const {
    if (row >= firstRow_ && row <= lastRow_ && column >= 0) {
        const std::size_t k = static_cast<std::size_t>(row - firstRow_);
        if (int{column} + 2 < lengths_[k]) {
            const double* p = select_.data() + offsets_[k] + column;
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            return;
        }
    }
    for (int k = 0; k < 3; ++k) out[k] = ValueAtWide(row, int{column} + k);
}
