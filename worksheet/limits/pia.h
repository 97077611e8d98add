// The primary insurance amount: average indexed monthly earnings over the
// highest computation years, the bend-point formula, cost-of-living
// increases to commencement, and the early reduction or delayed credit.
#pragma once

#include <array>
#include <cstdint>

class CXlOper;

namespace qn::worksheet::limits {

// Earnings years an input holds, the first being the year of age 18.
inline constexpr int kPIAEarningsYears = 100;

struct qnPIAInput {
    std::int32_t LawYear = 0;
    std::int32_t DateOfBirth = 0;
    std::int32_t DateOfTermination = 0;
    std::int32_t Commencement = 0;
    std::int32_t PostTerminationEarnings = 0;  // 0 "Zero", 1 "Level"
    double CPI = 0.0;
    double NAWI = 0.0;
    std::array<double, kPIAEarningsYears> Earnings{};
};

// Result codes returned instead of the amount.
enum qnPIAResultCode : int {
    kPIAIndexWageMissing = -1,
    kPIAIndexWageMissingLater = -2,  // kept for its number: the index wage is read once, so -1 comes first
    kPIAEarningsYearWageMissing = -3,
    kPIATerminationWageBaseMissing = -4,
    kPIAEarningsYearWageBaseMissing = -5,
    kPIABendPointsMissing = -6,
    kPIACOLAMissing = -7,
};

// The dates and years the computation derives from its input.
struct qnPIADates {
    std::int32_t birthYear;        // y, the plain calendar year
    std::int32_t entitlement;
    std::int32_t earliest;
    std::int32_t commencement;     // e
    std::int32_t termination;      // f = min(e, DateOfTermination)
    std::int32_t terminationYear;  // h
    std::int32_t commencementYear; // X
    std::int32_t indexYear;
    std::int32_t bendPointYear;
    std::int32_t lastYearBefore;   // u: year of the month before e
    std::int32_t lastEarningsYear;
    std::int32_t computationYears; // n
    std::int32_t entries;          // earnings years from age 18 to u - 1
};

qnPIADates qnPIADerive(const qnPIAInput& input);

// Rows the exhibit writes into, the earnings table and its marks included.
int qnPIAExhibitRows(const qnPIADates& dates);

// The annual benefit, or a result code. With an exhibit (an array of at
// least qnPIAExhibitRows rows and 9 columns, every cell empty text) the
// labels and every intermediate value are written into it. Throws
// std::length_error when the input would need more earnings years than it
// holds.
double qnPIA(const qnPIAInput& input, CXlOper* exhibit);

}  // namespace qn::worksheet::limits
