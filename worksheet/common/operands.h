#pragma once
// Named rules for reading a worksheet operand, shared by the families so
// that "was it given" and "read it as a number" mean one thing per name.
// None of them raises; only qnCoercedValue (and what uses it) makes a copy.
// A reference is read as it comes unless the name says it is coerced first.
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/toolkit/xloper.h"

// Omitted: no operand at all, a missing argument or an empty cell. An error
// value counts as given (the body decides what it answers).
inline bool qnOmitted(const CXlOper& op) noexcept {
    return !op.IsInitialized() || op.IsMissing() || op.IsNil();
}

// Omitted, or an error value: for arguments where an error cannot be used
// and is treated as not given.
inline bool qnOmittedOrError(const CXlOper& op) noexcept { return qnOmitted(op) || op.IsError(); }

// The value a reference holds (xlCoerce); other kinds copied as they are.
inline CXlOper qnCoercedValue(const CXlOper& op) { return op.IsRef() ? op.Coerced() : op; }

// qnOmitted of qnCoercedValue: for arguments that may arrive as references.
inline bool qnOmittedAfterCoerce(const CXlOper& op) { return qnOmitted(qnCoercedValue(op)); }

// The lenient number: numbers, numeric text, TRUE/FALSE, an empty cell (0)
// and a reference's value as CXlOper::ToDouble reads them; anything else
// gives the fallback.
inline double qnNumberOr(const CXlOper& op, double fallback) {
    bool ok = false;
    const double value = op.ToDouble(&ok);
    return ok ? value : fallback;
}

// The lenient whole number: qnNumberOr truncated toward zero; NaN, a value
// outside the 32-bit range, or one that cannot be read gives the fallback.
inline int qnWholeOr(const CXlOper& op, int fallback) {
    bool ok = false;
    const int value = op.ToInt(&ok);
    return ok ? value : fallback;
}

// NaN-safe range test: false for NaN, true only for lowest <= value <= highest.
constexpr bool qnInRange(double value, double lowest, double highest) noexcept {
    return value >= lowest && value <= highest;
}

// NaN-safe: whether a whole double converts to std::int32_t unchanged.
constexpr bool qnFitsInt32(double value) noexcept { return qnInRange(value, -2147483648.0, 2147483647.0); }

// A double truncated toward zero and held at the ends of the 32-bit range
// rather than cast undefined; NaN counts as past the top (a date that never
// comes).
constexpr std::int32_t qnWholeSaturated(double value) noexcept {
    if (!(value < 2147483647.0)) return std::numeric_limits<std::int32_t>::max();
    if (!(value > -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// A double truncated toward zero when it lies in [lowest, highest] (bounds
// inclusive, within the 32-bit range); NaN and values outside give the
// fallback.
inline std::int32_t qnWholeInRange(double value, double lowest, double highest, std::int32_t fallback) noexcept {
    if (!qnInRange(value, lowest, highest)) return fallback;
    return static_cast<std::int32_t>(std::trunc(value));
}
