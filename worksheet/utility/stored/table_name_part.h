#pragma once
// One argument of qnTableName read into the values it contributes to the
// expression text (a single value, or two from a 1x2 or 2x1 range).
#include <cstdint>
#include <string>

#include "platform/toolkit/xloper.h"

namespace qn::worksheet::stored {

enum class qnTableNameKind : std::uint16_t { Name = 345, Integer = 346, Number = 347, Boolean = 348 };

struct qnTableNamePart {
    bool none = true;
    bool oneValue = false;
    bool twoValues = false;
    bool present[2] = {false, false};
    qnTableNameKind kind[2] = {qnTableNameKind::Name, qnTableNameKind::Name};
    std::u16string fragment[2];
    double number[2] = {0.0, 0.0};
    std::int32_t integer[2] = {0, 0};
    bool boolean[2] = {false, false};
};

// Reads `argument` into `part`; false when it does not fit `expected`.
bool qnTableNameBuilder(const CXlOper& argument, qnTableNamePart& part, qnTableNameKind expected);

// 1.05 -> "105% * ": the value times 100 with six decimals, trailing zeros
// and a bare point removed.
std::u16string qnPercentText(double multiplier);
std::u16string qnIntegerText(std::int32_t value);

}  // namespace qn::worksheet::stored
