#pragma once
// Pieces shared by the life-table exports and the exports built on them.
#include <cstddef>
#include <string>

namespace qn::core::detail {

// Probability of surviving t years (select age -1: the age) with the
// survival codes, or the failure value.
double SurvivalOf(double age, double t, const char16_t* name, double selectAge);
// Product of two lives' survival probabilities; the failure value, else the
// first negative survival code, passes through.
double PassCodes(double p1, double p2);
// A narrow table name in the ANSI code page as UTF-16. Throws when the name
// with its terminator takes `limit` bytes or more.
std::u16string NarrowName(const char* name, std::size_t limit);

}  // namespace qn::core::detail
