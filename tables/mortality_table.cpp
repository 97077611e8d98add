/*
 * Implements the decrement table: the header and rates are set first, and BuildSurvivorship then
 * derives the survivorship array and the flag for lives past the last age. Every age and rate
 * query goes through Rates(), which throws when no rates are set, and then branches on the rates'
 * dimension. The fractional-age survivors and death probability are read only from ultimate
 * survivorship, interpolating linearly between whole ages.
 */
#include "tables/mortality_table.h"

#include <cmath>

#include "tables/generational_array.h"
#include "tables/survivorship_builder.h"
#include "tables/ultimate_array.h"

qnMortalityTable::qnMortalityTable() : qnVersionedObject(qnMortalityObjectKind, Holding::shared) {}

qnMortalityTable::qnMortalityTable(std::unique_ptr<qnItemHeader> header, std::unique_ptr<qnArrayType> rates)
    : qnVersionedObject(qnMortalityObjectKind, Holding::shared), header_(std::move(header)), rates_(std::move(rates)) {}

qnMortalityTable::~qnMortalityTable() = default;

void qnMortalityTable::SetRates(std::unique_ptr<qnArrayType> rates) {
    // Dropping the old survivorship keeps an array built from replaced rates from being read
    // beside the new ones; BuildSurvivorship must run again.
    survivorship_.reset();
    rates_ = std::move(rates);
}

void qnMortalityTable::Release() {
    survivorship_.reset();
    rates_.reset();
    header_.reset();
    selectAges_.reset();
}

void qnMortalityTable::BuildSurvivorship() {
    survivorship_.reset();
    if (rates_) survivorship_ = qnBuildSurvivorshipArray(*rates_);
    // The flag stays false when no survivorship was built, because the short-circuit skips
    // qnLivesPastLastAge without an array.
    livesPastLastAge_ = survivorship_ && qnLivesPastLastAge(*rates_, *survivorship_);
}

const qnArrayType& qnMortalityTable::Rates() const {
    // Every accessor below goes through here, so none of them dereferences missing rates.
    if (!rates_) qnThrow(qnErrRecordDimension);
    return *rates_;
}

std::int16_t qnMortalityTable::GetDimension() const { return Rates().GetDimension(); }

std::int16_t qnMortalityTable::GetMinAge() const {
    const qnArrayType& r = Rates();
    switch (r.GetDimension()) {
    case 1:
    case 2: return r.FirstAge();
    case 4: return r.FirstRow();
    default: qnThrow(qnErrDimension);
    }
}

std::int16_t qnMortalityTable::GetMaxAge() const {
    const qnArrayType& r = Rates();
    switch (r.GetDimension()) {
    case 1:
    case 2: return r.LastAge();
    case 4: return r.LastRow();
    default: qnThrow(qnErrDimension);
    }
}

std::int16_t qnMortalityTable::GetMinSelectAge() const { return Rates().FirstRow(); }
std::int16_t qnMortalityTable::GetMaxSelectAge() const { return Rates().LastRow(); }

bool qnMortalityTable::IsSelect() const {
    const qnArrayType& r = Rates();
    // Dimension 2 is always select. Dimension 4 is select only for a generational array whose
    // GetNoProjection is true; any other triangular array is not.
    if (r.GetDimension() == 2) return true;
    if (r.GetDimension() == 4)
        if (const auto* g = dynamic_cast<const qnGenerationalArray*>(&r)) return g->GetNoProjection();
    return false;
}

double qnMortalityTable::GetSelectRate(std::int16_t attainedAge, std::int16_t selectAge) const {
    // The second argument is the duration: attained 45 with select age 40 reads ValueAt(40, 5).
    return Rates().ValueAt(selectAge, static_cast<std::int16_t>(attainedAge - selectAge));
}

std::int32_t qnMortalityTable::GetRowCount() const {
    const qnArrayType& r = Rates();
    if (r.GetDimension() != 4) return 0;
    // Rows 20..100 give 81; non-triangular rates give 0.
    return r.LastRow() - r.FirstRow() + 1;
}

double qnMortalityTable::GetSurvivorshipAt(std::int16_t age) const {
    if (!survivorship_) qnThrow(qnErrDimension);
    return survivorship_->Value(age);
}

const qnUltimateArray& qnMortalityTable::UltimateSurvivorship() const {
    const std::int16_t d = Rates().GetDimension();
    // Select dimensions are tested first, so they throw the select error even when ultimate
    // survivorship is also missing.
    if (d == 2 || d == 4) qnThrow(qnErrSelectRates);
    const auto* l = dynamic_cast<const qnUltimateArray*>(survivorship_.get());
    if (d != 1 || l == nullptr) qnThrow(qnErrDimension);
    return *l;
}

double qnMortalityTable::SurvivorsAt(double age) const {
    const qnUltimateArray& l = UltimateSurvivorship();
    const double whole = std::floor(age);
    const double f = age - whole;
    const int n = static_cast<int>(whole);
    // Age 40.25 gives 0.75·l(40) + 0.25·l(41).
    return (1.0 - f) * l.Value(static_cast<std::int16_t>(n)) + f * l.Value(static_cast<std::int16_t>(n + 1));
}

double qnMortalityTable::DeathProbabilityAt(double age) const {
    const qnUltimateArray& l = UltimateSurvivorship();
    const double whole = std::floor(age);
    const double f = age - whole;
    const auto n = static_cast<std::int16_t>(whole);
    const double now = (1.0 - f) * l.Value(n) + f * l.Value(static_cast<std::int16_t>(n + 1));
    // With no survivors at the age, the ratio below would divide by zero, so certain death is
    // returned instead.
    if (now == 0.0) return 1.0;
    const double later = (1.0 - f) * l.Value(static_cast<std::int16_t>(n + 1)) + f * l.Value(static_cast<std::int16_t>(n + 2));
    // The value one year on uses the same fraction. With l(40)=1000, l(41)=990, l(42)=970 and age
    // 40.5: now=995, later=980, q=1−980/995≈0.0151.
    return 1.0 - later / now;
}
