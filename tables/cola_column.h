#pragma once
// How a column of yearly cost-of-living values reads: yearly increase rates,
// a starting factor followed by increase rates, or the factor of each year.
// The whole column decides, never the part of it that one call needs: the
// series preparation asks this of the values it is handed, and the worksheet
// reader of a one-column array asks it of the whole column before it keeps
// the years a call reaches.

// Values within this band (ends included) are increase rates.
inline constexpr double qnColaRateBand = 0.25;
// A column of this many values or more holds factors, whatever its values.
inline constexpr int qnColaFactorColumnLength = 31;

enum class qnColaColumnKind : unsigned char { Rates, StartThenRates, Factors };

struct qnColaColumnReading {
    qnColaColumnKind kind = qnColaColumnKind::Rates;
    // The year of the starting factor (StartThenRates only; 0 otherwise, so
    // that two readings are equal exactly when they read alike).
    int start = 0;
    friend constexpr bool operator==(const qnColaColumnReading&, const qnColaColumnReading&) = default;
};

constexpr bool qnIsColaRate(double value) { return value >= -qnColaRateBand && value <= qnColaRateBand; }

// Fewer than 31 values that, after any leading zeros, all lie within the
// band (all zeros included) are rates; a first non-zero value outside the
// band followed only by values within it is a starting factor then rates;
// anything else holds factors.
constexpr qnColaColumnReading qnReadColaColumn(const double* values, int count) {
    if (count >= qnColaFactorColumnLength) return {qnColaColumnKind::Factors, 0};
    int first = 0;
    while (first < count && values[first] == 0.0) ++first;
    for (int k = first + 1; k < count; ++k)
        if (!qnIsColaRate(values[k])) return {qnColaColumnKind::Factors, 0};
    if (first == count || qnIsColaRate(values[first])) return {qnColaColumnKind::Rates, 0};
    return {qnColaColumnKind::StartThenRates, first};
}
