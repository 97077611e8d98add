#include "tables/survivorship_builder.h"

#include <cstddef>

#include "tables/generational_array.h"
#include "tables/ultimate_array.h"

namespace {

std::unique_ptr<qnArrayType> BuildUltimate(qnArrayType& rates) {
    const int a0 = rates.FirstAge(), a1 = rates.LastAge();
    auto l = std::make_unique<qnUltimateArray>(static_cast<std::int16_t>(a0), static_cast<std::int16_t>(a1 + 5));
    l->SetKind(qnKindMortality);
    rates.SetAgeFills(qnFillUnset, 1);
    l->SetAgeFills(qnFillUnset, 0);
    double* v = l->Data();
    v[0] = qnSurvivorshipRadix;
    for (int x = a0; x + 1 <= a1 + 5; ++x)
        v[x + 1 - a0] = v[x - a0] * (1.0 - rates.Value(static_cast<std::int16_t>(x)));
    return l;
}

// Whether any row of rates r0..r1 leaves lives at the age after the last,
// r1 + 1 (a decrement table whose last rate is below 1 on that row).
bool AnyRowLeavesLives(const qnGenerationalArray& l, int r0, int r1) {
    for (int i = r0; i <= r1; ++i)
        if (l.Cells()[l.RowOffset(i) + (r1 + 1 - i)] > 0.0) return true;
    return false;
}

std::unique_ptr<qnArrayType> BuildTriangular(qnGenerationalArray& rates) {
    const int r0 = rates.FirstRow(), r1 = rates.LastRow(), top = r1 + 6;
    rates.SetFillValues(qnFillUnset, 1, qnFillUnset, 1);
    auto l = std::make_unique<qnGenerationalArray>(static_cast<std::int16_t>(r0), static_cast<std::int16_t>(top),
                                                   qnSurvivorshipLayout{});
    l->SetKind(qnKindMortality);
    double* cells = l->Cells();
    for (int i = r0; i <= r1; ++i) {
        double* row = cells + l->RowOffset(i);
        row[0] = qnSurvivorshipRadix;
        for (int t = 1; t < top - i; ++t)
            row[t] = row[t - 1] *
                     (1.0 - rates.ValueAt(static_cast<std::int16_t>(i), static_cast<std::int16_t>(t - 1)));
    }
    // Decided here, once: where a row leaves lives at r1 + 1 (never for a
    // kind whose last age is certain), a life selected there is in the table
    // for the year of rate 1 that follows, and the row of r1 + 1 holds it
    // from the radix to nobody at r1 + 2 (every later row stays empty);
    // qnLivesPastLastAge reads the decision back.
    const bool livesPast = !qnIsLastAgeCertain(rates.GetKind()) && AnyRowLeavesLives(*l, r0, r1);
    if (livesPast) cells[l->RowOffset(r1 + 1)] = qnSurvivorshipRadix;
    // The closing cell of row j - 1 carries row j's survivorship back one
    // year of age, to the attained age where row j - 1 starts.
    for (int j = r0 + 1; j <= top; ++j) {
        const double* P = cells + l->RowOffset(j - 1);
        const double* R = cells + l->RowOffset(j);
        const int pLen = top - (j - 1) + 1, rLen = top - j + 1;
        auto p = [&](int t) { return t < pLen ? P[t] : 0.0; };
        auto r = [&](int t) { return t < rLen ? R[t] : 0.0; };
        double closing = 0.0;
        if (j == r1 + 1 && livesPast && p(1) != 0.0) {
            // The row after the last rates has no rate of its own at r1:
            // carried back at row r1's, so that a select age between the
            // two reads row r1's survival.
            closing = r(0) * p(0) / p(1);
        } else if (r(0) != 0.0 && p(0) != 0.0) {
            const double k = (r(1) / r(0) + p(1) / p(0)) / 2.0 - (p(1) + p(2)) / 2.0 / (p(0) + p(1));
            closing = k < 1e-16 ? p(0) : ((r(0) + r(1)) / 4.0 - r(0) * k / 2.0) / (k / 2.0);
        }
        cells[l->RowOffset(j) - 1] = closing;
    }
    l->SetFillValues(qnFillUnset, -1, qnFillUnset, 0);
    if (rates.GetNoProjection()) l->SetNoProjection(true);
    return l;
}

}  // namespace

std::unique_ptr<qnArrayType> qnBuildSurvivorshipArray(qnArrayType& rates) {
    switch (rates.GetDimension()) {
    case 1: return BuildUltimate(rates);
    case 2: qnThrow(qnErrSurvivorshipDimension);
    case 4:
        if (auto* g = dynamic_cast<qnGenerationalArray*>(&rates)) return BuildTriangular(*g);
        return nullptr;
    default: return nullptr;
    }
}

bool qnLivesPastLastAge(const qnArrayType& rates, const qnArrayType& survivorship) {
    if (qnIsLastAgeCertain(rates.GetKind())) return false;
    if (const auto* l = dynamic_cast<const qnUltimateArray*>(&survivorship)) {
        const int i = rates.LastAge() + 1 - l->GetFirstAge();
        return i >= 0 && static_cast<std::size_t>(i) < l->Count() && l->Data()[i] > 0.0;
    }
    if (const auto* g = dynamic_cast<const qnGenerationalArray*>(&survivorship)) {
        const int row = rates.LastRow() + 1;
        return row >= g->FirstRow() && row <= g->LastRow() &&
               g->RowCellsUnchecked(static_cast<std::int16_t>(row))[0] > 0.0;
    }
    return false;
}
