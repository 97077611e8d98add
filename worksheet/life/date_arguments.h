#pragma once
// Argument handling shared by the date, age and service bodies.
#include <cstdint>

#include "platform/toolkit/xloper.h"

namespace qn::worksheet::life {

// The whole serial of a date argument when it is a valid date (1..2958465
// after truncation toward zero).
bool ValidDate(double value, std::int32_t& serial) noexcept;

// A Value date: false for a missing argument or an empty cell, otherwise its
// value truncated (0 when it does not convert) and tested as a date.
bool ValueDate(const CXlOper& value, std::int32_t& serial) noexcept;

// The AgeMethod / ServiceMethod option: converted (omitted, empty cell or
// empty text give -1; a value that does not convert throws the toolkit's
// conversion exception), then -1 replaced by the user's default method.
// The range is the caller's test.
std::int32_t AgeMethodArg(const CXlOper& argument);
std::int32_t ServiceMethodArg(const CXlOper& argument);

inline bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) noexcept {
    return value >= low && value <= high;
}

// Sets the result to a date answer, as a number or as an integer, or to
// #VALUE! when the serial is no date (qnIsDate): below 1 a failed search (or
// a date before 1900), above 2958465 a date after 31 December 9999.
CXlOper* SetFoundDate(CXlOper& result, std::int32_t serial);
CXlOper* SetFoundIntegerDate(CXlOper& result, std::int32_t serial);

// Sets #VALUE! and returns the result.
CXlOper* ValueError(CXlOper& result);

}  // namespace qn::worksheet::life
