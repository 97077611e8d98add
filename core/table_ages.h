#pragma once
// The ages a calculation reads a life's table at, decided once at an
// export's entry (the survival readers take them as they come): an age
// within a rounding of a whole age is that age, a select age is the age
// when it is -1 or within a rounding of it, and is then read by the same
// rule (runtime/calc_constants.h holds the reaches).
#include "runtime/calc_constants.h"

namespace qn::core::detail {

inline void PlaceOnTable(double& age, double& selectAge) {
    age = qn::runtime::TableAgeOf(age);
    selectAge = qn::runtime::SelectAgeFor(age, selectAge);
    if (selectAge != age) selectAge = qn::runtime::TableAgeOf(selectAge);
}

}  // namespace qn::core::detail
