#pragma once
// The multiple-decrement model of one employee's future service: the seven
// decrements, the period timeline, the rates, survivors and decrement dates,
// and the Monte Carlo pick. Kept apart from the worksheet arguments so that
// the arithmetic can be checked with rates from any source.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qn::worksheet::life {

// Rows of InputRange, in order.
enum Decrement : int { kFinal, kRet3, kRet2, kRet1, kTermination, kDisability, kDeath, kDecrementCount };

struct DecrementSpec {
    bool present = false;
    std::u16string label;
    double switchAge = 999.0;
    std::int32_t switchDate = 219148;  // 1 January 2500
    std::u16string table;
};
using DecrementSpecs = std::array<DecrementSpec, kDecrementCount>;

struct ServicePeriod {
    double startAge = 0;
    double rawRetTerm = 0, rawDisability = 0, rawMortality = 0;
    double retTerm = 0, disability = 0, mortality = 0;  // adjusted
    double employed = 0;
    double retTermProb = 0, disabilityProb = 0, deathProb = 0;
    double decrementAge = 0;
    std::int16_t inForce = 0;
    std::int32_t decrementDate = 0;
};

// A fixed table: the timeline refuses a span that needs more rows.
inline constexpr int kMaxServicePeriods = 150;
inline constexpr int kMaxSwitchAges = 5;

// Everything the timeline needs, already validated.
struct ServiceInputs {
    std::int32_t valuationDate = 0, birth = 0, hire = 0, delayDate = 0;
    double valuationAge = 0, hireAge = 0, delayAge = 0, delayYears = 0;
    double finalAge = 0;
    std::int32_t finalDate = 0;
    short timing = 0;           // -1, 0, 1, 2
    unsigned short typeOfTables = 0;
};

struct ServiceTable {
    std::array<ServicePeriod, kMaxServicePeriods> rows{};
    int n = 0;        // rows 0..n-1 are periods, row n the final row
    int written = 0;  // rows the timeline wrote
};

// Table rate: probability that the table's decrement happens within `years`
// after `age`; a negative answer is a table error.
using RateLookup = double (*)(double age, double years, const char16_t* table, double valuationAge,
                              double hireAge);

// Three conversions of single rates q1, q2, q3 (ret/term, disability, death)
// into the probabilities of the multiple-decrement model; a type outside
// 0..2 gives zeros.
struct AdjustedRates {
    double d1 = 0, d2 = 0, d3 = 0;
};
AdjustedRates qnAdjustRates(unsigned typeOfTables, double q1, double q2, double q3);

enum class ModelStatus { kOk, kTooManyPeriods, kTableError };

// Orders and normalises the decrements (after eligibility has been read),
// lays out the timeline and fills every row. `specs` is changed in place.
ModelStatus qnBuildServiceTable(const ServiceInputs& in, DecrementSpecs& specs, RateLookup lookup,
                                ServiceTable& table);

struct MonteCarloPick {
    std::u16string text;  // "MC " and the label
    std::int32_t date = 0;
    double age = 0, service = 0, years = 0;
};
MonteCarloPick qnPickOutcome(const ServiceInputs& in, const DecrementSpecs& specs, const ServiceTable& table,
                             double u);

}  // namespace qn::worksheet::life
