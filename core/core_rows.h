#pragma once
// Small steps shared by the annuity and insurance cores.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/calc_constants.h"
#include "core/detail_record.h"
#include "core/payment_iterator.h"

namespace qn::core::detail {

// A core's answer: NaN from an input that is not a number becomes the
// failure value callers test for.
inline double Checked(double value) { return std::isnan(value) ? qnFailureValue : value; }

// a / b, taken as 0 where nobody is left to divide by.
inline double Ratio(double a, double b) { return b != 0.0 ? a / b : 0.0; }

}  // namespace qn::core::detail
