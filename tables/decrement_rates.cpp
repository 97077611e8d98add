/*
 * Checks the ultimate rates, then the optional select rates, of a new decrement table against the
 * rules declared with qnDecrementRatesOk. It returns false at the first rate or age that breaks
 * one of them.
 */
#include "tables/decrement_rates.h"

#include "tables/array_type.h"

namespace {
// A probability: NaN fails both comparisons.
bool IsRate(double q) { return q >= 0.0 && q <= 1.0; }
}  // namespace

bool qnDecrementRatesOk(std::int16_t kind, int firstAge, int lastAge, const double* rates, int firstSelectAge,
                        int lastSelectAge, const std::int16_t* selectLengths, const double* selectRates) {
    if (rates == nullptr || lastAge < firstAge) return false;
    const int ages = lastAge - firstAge + 1;
    // A rate of 1.0 before the last ultimate age fails. For ages 20..22, {0.1, 0.2, 1.0} passes
    // but {0.1, 1.0, 1.0} does not.
    for (int k = 0; k < ages; ++k)
        if (!IsRate(rates[k]) || (rates[k] == 1.0 && k != ages - 1)) return false;
    if (kind == qnKindMortality && rates[ages - 1] != 1.0) return false;
    if (selectLengths == nullptr) return true;
    if (selectRates == nullptr || lastSelectAge < firstSelectAge) return false;
    const double* q = selectRates;
    for (int age = firstSelectAge; age <= lastSelectAge; ++age) {
        const int count = selectLengths[age - firstSelectAge];
        if (count < 1 || age + count - 1 > lastAge) return false;
        for (int year = 0; year < count; ++year, ++q) {
            const int attained = age + year;
            if (!IsRate(*q) || (*q == 1.0 && attained != lastAge)) return false;
        }
        // A select age below the first ultimate age must reach it.
        if (age < firstAge && age + count < firstAge) return false;
    }
    // When select ages start below firstAge, the last select age must be at least firstAge - 1, so
    // no age below the ultimate range is left uncovered.
    return firstSelectAge >= firstAge || lastSelectAge >= firstAge - 1;
}
