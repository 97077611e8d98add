#include "tables/array_type.h"

#include <cmath>
#include <limits>

void qnThrow(std::int32_t code) { throw code; }

bool qnIsKnownKind(int kind) {
    return qnIsDecrementKind(kind) || kind == qnKindFactor || kind == qnKindScale ||
           kind == qnKindAdjustment;
}

const char* qnKindText(int kind) {
    switch (kind) {
    case qnKindMortality: return "Mortality";
    case qnKindRetirement: return "Retirement";
    case qnKindTermination: return "Termination";
    case qnKindDisability: return "Disability Incidence";
    default: return "Unknown";
    }
}

double qnRoundTo(double x, std::int16_t n) {
    const double scale = std::pow(10.0, static_cast<double>(n));
    const double r = std::trunc(std::fabs(x) * scale + 0.5) / scale;
    return x < 0 ? -r : r;
}

qnArrayType::~qnArrayType() = default;

void qnArrayType::SetKind(std::int16_t kind) {
    kind_ = kind;
    switch (kind) {
    case qnKindMortality:
    case qnKindRetirement:
    case qnKindTermination:
    case qnKindDisability:
        SetFillValues(qnFillUnset, 1, qnFillUnset, 1);
        break;
    case qnKindFactor:
        SetFillValues(1, 1, 1, 1);
        break;
    case qnKindScale:
    case qnKindAdjustment:
        SetFillValues(0, 0, 0, 0);
        break;
    default:
        SetFillValues(qnFillUnset, qnFillUnset, qnFillUnset, qnFillUnset);
        break;
    }
}

void qnArrayType::SetFillValues(std::int32_t lowAge, std::int32_t highAge, std::int32_t lowCell,
                                std::int32_t highCell) {
    lowAgeFill_ = lowAge;
    highAgeFill_ = highAge;
    lowCellFill_ = lowCell;
    highCellFill_ = highCell;
}

void qnArrayType::SetAgeFills(std::int32_t lowAge, std::int32_t highAge) {
    lowAgeFill_ = lowAge;
    highAgeFill_ = highAge;
}

void qnArrayType::SetCellFills(std::int32_t lowCell, std::int32_t highCell) {
    lowCellFill_ = lowCell;
    highCellFill_ = highCell;
}

namespace {
double FillValue(std::int32_t fill) {
    if (fill == qnFillUnset) qnThrow(qnErrIndex);
    return static_cast<double>(fill);
}
}  // namespace

double qnArrayType::LowAgeFill() const { return FillValue(lowAgeFill_); }
double qnArrayType::HighAgeFill() const { return FillValue(highAgeFill_); }
double qnArrayType::LowCellFill() const { return FillValue(lowCellFill_); }
double qnArrayType::HighCellFill() const { return FillValue(highCellFill_); }

std::int16_t qnArrayType::CurrentYear() const { return year_; }
bool qnArrayType::HasCurrentYear() const { return false; }
void qnArrayType::SetCurrentYear(std::int16_t year) { year_ = year; }
std::unique_ptr<qnArrayType> qnArrayType::Clone() const { return nullptr; }
bool qnArrayType::IsValidAge(std::int16_t) const { return false; }
bool qnArrayType::IsValidRow(std::int16_t) const { return false; }
bool qnArrayType::HasAgeRange() const { return false; }
std::int16_t qnArrayType::FirstAge() const { return 32764; }
std::int16_t qnArrayType::LastAge() const { return 0; }
bool qnArrayType::HasRowRange() const { return false; }
std::int16_t qnArrayType::FirstRow() const { return 32764; }
std::int16_t qnArrayType::LastRow() const { return 0; }
std::int32_t qnArrayType::RowLength(std::int16_t) const { return 0; }
double qnArrayType::ValueAt(std::int16_t, std::int16_t) const { qnThrow(qnErrNotImplemented); }
double qnArrayType::Value(std::int16_t) const { qnThrow(qnErrNotImplemented); }
void qnArrayType::SetValueAt(std::int16_t, std::int16_t, double) { qnThrow(qnErrNotImplemented); }
void qnArrayType::SetValue(std::int16_t, double) { qnThrow(qnErrNotImplemented); }
void qnArrayType::Add(double) {}
void qnArrayType::Subtract(double) {}
void qnArrayType::Multiply(double) {}
void qnArrayType::Divide(double) {}
void qnArrayType::Power(double) {}
void qnArrayType::ShiftAges(std::int16_t) {}
void qnArrayType::Round(std::int16_t) {}
bool qnArrayType::Project(const qnArrayType&, std::int16_t) { return false; }
void qnArrayType::Finalize() {}
void qnArrayType::Negate() {}
double qnArrayType::RateAt(std::int16_t, std::int16_t) const { return 0.0; }
double qnArrayType::ImprovementFactor(std::int16_t, std::int16_t, std::int16_t) const { return 1.0; }

void qnArrayType::ApplyOperator(qnArrayType& table, double x, char op) {
    using qn::tables::detail::SaturateInt16;
    switch (op) {
    case '+': table.Add(x); break;
    case '-': table.Subtract(x); break;
    case '*': table.Multiply(x); break;
    case '/': table.Divide(x); break;
    case '^': table.Power(x); break;
    case '>': table.ShiftAges(SaturateInt16(std::trunc(x))); break;
    case '<': table.ShiftAges(static_cast<std::int16_t>(-SaturateInt16(std::trunc(x)))); break;
    case '|':
        if (x >= 0 && x < 15) table.Round(static_cast<std::int16_t>(std::trunc(x)));
        break;
    default: break;
    }
}

void qnArrayType::ApplyOperator(qnArrayType& table, std::int32_t x, char op) {
    ApplyOperator(table, static_cast<double>(x), op);
}

namespace qn::tables::detail {

double ClampRate(double v) {
    if (!std::isfinite(v)) qnThrow(qnErrNotValid);
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

std::int16_t SaturateInt16(double x) {
    if (!(x == x)) return 0;
    if (x > 32767.0) return 32767;
    if (x < -32767.0) return -32767;
    return static_cast<std::int16_t>(x);
}

}  // namespace qn::tables::detail
