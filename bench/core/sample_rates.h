#pragma once
// q(x) of a sample table, read once from the table the exports value on, for
// the plain loops that benchmarks time the exports against.
#include <cstdint>
#include <vector>

#include "core/exports_conventions.h"
#include "tables/array_type.h"
#include "tables/mortality_table.h"

namespace bench_core {

struct SampleRates {
    std::vector<double> q;  // q(x) from the first age of the table
    int firstAge = 0;
};

// False when the table is not found (the service or the set-up is not ready).
inline bool ReadSampleRates(const char16_t* name, SampleRates& rates) {
    qn::core::detail::TableHandle table;
    if (!table.Find(name)) return false;
    const qnArrayType& q = *table.Table()->GetRates();
    rates.firstAge = q.FirstAge();
    rates.q.clear();
    for (int x = q.FirstAge(); x <= q.LastAge(); ++x) rates.q.push_back(q.Value(static_cast<std::int16_t>(x)));
    return true;
}

}  // namespace bench_core
