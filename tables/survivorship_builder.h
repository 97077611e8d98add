#pragma once
// Survivorship arrays built from decrement rates, radix 1,000,000.
#include <memory>

#include "tables/array_type.h"

inline constexpr double qnSurvivorshipRadix = 1000000.0;

// Ultimate rates (ages a0..a1): an ultimate array of l(x) for a0..a1 + 5.
// Triangular rates (rows r0..r1): a survivorship-layout generational array
// for rows r0..r1 + 6 with the closing cell of every row. Sets the rates'
// fills to (unset, 1, unset, 1). Select-and-ultimate rates throw 0x100000;
// any other dimension gives null.
std::unique_ptr<qnArrayType> qnBuildSurvivorshipArray(qnArrayType& rates);

// Whether anybody reaches the age after the rates' last age in the
// survivorship built from them, as the builder decided: never for a kind
// whose last age is certain (qnIsLastAgeCertain); otherwise an ultimate
// array's l at that age, and on a triangular array the row after the last
// rates, which holds lives only where some row leaves lives there.
bool qnLivesPastLastAge(const qnArrayType& rates, const qnArrayType& survivorship);
