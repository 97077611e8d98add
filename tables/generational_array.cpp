#include "tables/generational_array.h"

#include <algorithm>
#include <cmath>

#include "tables/ultimate_array.h"

using qn::tables::detail::ClampRate;

namespace {
constexpr std::int64_t kMaxGenerationalRows = 2000;
}  // namespace

qnGenerationalArray::qnGenerationalArray(std::int16_t firstRow, std::int16_t lastRow) {
    Build(firstRow, lastRow, false);
}

qnGenerationalArray::qnGenerationalArray(std::int16_t firstRow, std::int16_t lastRow, qnSurvivorshipLayout) {
    Build(firstRow, lastRow, true);
}

void qnGenerationalArray::Build(std::int16_t firstRow, std::int16_t lastRow, bool survivorship) {
    if (lastRow < firstRow) qnThrow(qnErrEmptyRange);
    dimension_ = 4;
    firstRow_ = firstRow;
    lastRow_ = lastRow;
    survivorship_ = survivorship;
    const std::int64_t n = std::int64_t{lastRow} - firstRow;
    // A triangle grows with the square of its rows: a range no table could
    // need (a crafted expression can merge years far apart) is refused as
    // the allocation it would be, not attempted.
    if (n > kMaxGenerationalRows) qnThrow(qnErrMemory);
    const std::int64_t count = survivorship ? (n + 2) * (n + 3) / 2 : (n + 1) * (n + 2) / 2;
    try {
        cells_.assign(static_cast<std::size_t>(count), 0.0);
        offsets_.resize(static_cast<std::size_t>(n + 1));
    } catch (const std::bad_alloc&) {
        qnThrow(qnErrMemory);
    }
    std::int32_t at = survivorship ? 1 : 0;
    for (std::int64_t k = 0; k <= n; ++k) {
        offsets_[static_cast<std::size_t>(k)] = at;
        at += static_cast<std::int32_t>(n + 1 - k) + (survivorship ? 1 : 0);
    }
}

std::int16_t qnGenerationalArray::CurrentYear() const { return yearSet_ ? currentYear_ : year_; }

void qnGenerationalArray::SetCurrentYear(std::int16_t year) {
    currentYear_ = year;
    yearSet_ = true;
}

bool qnGenerationalArray::IsValidRow(std::int16_t row) const {
    if (!qnIsKnownKind(kind_)) qnThrow(qnErrIndex);
    return row >= firstRow_ && row <= lastRow_;
}

std::int32_t qnGenerationalArray::RowLength(std::int16_t row) const {
    if (row < firstRow_ || row > lastRow_) return 0;
    return lastRow_ - row + 1;
}

double qnGenerationalArray::ValueAtWide(int row, int column) const {
    if (row < firstRow_ || column < 0) return LowCellFill();
    if (row > lastRow_ || column > lastRow_ - row) return HighCellFill();
    return cells_[static_cast<std::size_t>(RowOffset(row) + column)];
}

double qnGenerationalArray::ValueAt(std::int16_t row, std::int16_t column) const {
    return ValueAtWide(row, column);
}

void qnGenerationalArray::SetValueAt(std::int16_t row, std::int16_t column, double value) {
    if (row < firstRow_ || row > lastRow_ || column < 0 || column > lastRow_ - row) qnThrow(qnErrIndex);
    cells_[static_cast<std::size_t>(RowOffset(row) + column)] = value;
}

// Row cells only: the closing cells of the survivorship layout belong to
// the survivorship builder.
template <class F> void qnGenerationalArray::ForEachRowCell(F f) {
    for (int r = firstRow_; r <= lastRow_; ++r) {
        double* p = cells_.data() + RowOffset(r);
        const int len = lastRow_ - r + 1;
        for (int t = 0; t < len; ++t) f(p[t]);
    }
}

void qnGenerationalArray::Add(double x) { ForEachRowCell([x](double& v) { v += x; }); }
void qnGenerationalArray::Subtract(double x) { ForEachRowCell([x](double& v) { v -= x; }); }
void qnGenerationalArray::Multiply(double x) { ForEachRowCell([x](double& v) { v *= x; }); }
void qnGenerationalArray::Divide(double x) { ForEachRowCell([x](double& v) { v /= x; }); }
void qnGenerationalArray::Power(double x) { ForEachRowCell([x](double& v) { v = std::pow(v, x); }); }
void qnGenerationalArray::Negate() { ForEachRowCell([](double& v) { v = -v; }); }
void qnGenerationalArray::Round(std::int16_t n) { ForEachRowCell([n](double& v) { v = qnRoundTo(v, n); }); }

void qnGenerationalArray::ShiftAges(std::int16_t n) {
    firstRow_ = static_cast<std::int16_t>(firstRow_ - n);
    lastRow_ = static_cast<std::int16_t>(lastRow_ - n);
}

bool qnGenerationalArray::Project(const qnArrayType& scale, std::int16_t year) {
    if (noProjection_) return false;
    const int b = CurrentYear();
    if (year == b) return true;
    for (int r = firstRow_; r <= lastRow_; ++r) {
        double* p = cells_.data() + RowOffset(r);
        const int len = lastRow_ - r + 1;
        for (int t = 0; t < len; ++t) {
            const int f = year_ + t;
            p[t] *= scale.ImprovementFactor(static_cast<std::int16_t>(r + t), static_cast<std::int16_t>(f),
                                            static_cast<std::int16_t>(f + year - b));
        }
    }
    if (yearSet_)
        currentYear_ = year;
    else
        year_ = year;
    return true;
}

void qnGenerationalArray::Finalize() {
    ForEachRowCell([](double& v) { v = ClampRate(v); });
    if (!qnIsLastAgeCertain(kind_)) return;
    for (int r = firstRow_; r <= lastRow_; ++r) cells_[static_cast<std::size_t>(RowOffset(r) + (lastRow_ - r))] = 1.0;
}

double* qnGenerationalArray::RowCells(std::int16_t row) {
    if (row < firstRow_ || row > lastRow_) qnThrow(qnErrIndex);
    return cells_.data() + RowOffset(row);
}

const double* qnGenerationalArray::RowCells(std::int16_t row) const {
    if (row < firstRow_ || row > lastRow_) qnThrow(qnErrIndex);
    return cells_.data() + RowOffset(row);
}

bool qnGenerationalArray::RowBounds(std::int16_t row, const double*& first, const double*& closing) const {
    if (row < firstRow_ || int{row} + 1 > lastRow_) {
        first = closing = nullptr;
        return false;
    }
    first = cells_.data() + RowOffset(row);
    closing = cells_.data() + RowOffset(row + 1) - 1;
    return true;
}

void qnGenerationalArray::Values2(std::int16_t row, std::int16_t column, double out[2]) const {
    if (row >= firstRow_ && row <= lastRow_ && column >= 0 && int{column} + 1 < lastRow_ - row) {
        const double* p = cells_.data() + RowOffset(row) + column;
        out[0] = p[0];
        out[1] = p[1];
        return;
    }
    out[0] = ValueAtWide(row, column);
    out[1] = ValueAtWide(row, int{column} + 1);
}

namespace {

// A table of rows first..last whose cell (r, t) is valueOf(r, t), of the
// source's decrement kind (mortality for any other kind). Each row's last
// cell, the last age, is 1.0 where that kind's last age is certain and the
// source's rate there otherwise.
template <class ValueOf>
std::unique_ptr<qnGenerationalArray> FillGenerational(std::int16_t first, std::int16_t last, int sourceKind,
                                                      ValueOf valueOf) {
    const std::int16_t kind =
        qnIsDecrementKind(sourceKind) ? static_cast<std::int16_t>(sourceKind) : qnKindMortality;
    auto out = std::make_unique<qnGenerationalArray>(first, last);
    for (int r = first; r <= last; ++r) {
        const auto row = static_cast<std::int16_t>(r);
        const int len = out->RowLength(row);
        for (int t = 0; t <= len - 2; ++t) out->SetCell(row, static_cast<std::int16_t>(t), valueOf(row, t));
        out->SetCell(row, static_cast<std::int16_t>(len - 1), qnIsLastAgeCertain(kind) ? 1.0 : valueOf(row, len - 1));
    }
    out->SetKind(kind);
    return out;
}

}  // namespace

std::unique_ptr<qnGenerationalArray> qnSelectToGenerational(const qnSelectandUltimateArray& table) {
    const std::int16_t first = std::min(table.FirstAge(), table.FirstRow());
    const std::int16_t last = std::max(table.LastAge(), table.LastRow());
    return FillGenerational(first, last, table.GetKind(), [&table](std::int16_t r, int t) {
        return table.ValueAt(r, static_cast<std::int16_t>(t));
    });
}

std::unique_ptr<qnGenerationalArray> qnUltimateToGenerational(const qnUltimateArray& table) {
    return FillGenerational(table.FirstAge(), table.LastAge(), table.GetKind(), [&table](std::int16_t r, int t) {
        return table.Value(static_cast<std::int16_t>(r + t));
    });
}
