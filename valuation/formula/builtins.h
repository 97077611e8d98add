#pragma once
// The built-in functions that formulas call, run-time side.
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "valuation/formula/value.h"

namespace zrval::formula {

// The lower-case names of the built-in functions, in the order "date", "age",
// "service", "year", "month", "min", "max", "abs", "round", "tointeger",
// "todouble", "ismissing". Filled on first use and only read afterwards; the
// compiler refuses calls of other names and locals named like one of these.
const std::set<std::string, std::less<>>& builtin_function_names();

// Computes a built-in from its arguments in call order. The name is compared
// without regard to ASCII case; "ismissing" and unknown names fail
// "Function" / "Unavailable function: <name>". Arguments are read by index:
// a list that is too short raises std::out_of_range.
value apply_builtin(std::string_view name, std::span<const value> arguments);

// Rounds half away from zero to n decimals (0 to 8) on the shortest decimal
// text of x, so that 1.005 gives 1.01.
double round_decimal(double x, std::int64_t n);

} // namespace zrval::formula
