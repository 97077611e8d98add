// Covered compensation: the average of the Social Security taxable wage
// bases of the 35 years ending with the year a person reaches the Social
// Security retirement age, later years' bases held at the calculation
// year's, unrounded or by the three rounded tables.
#pragma once

#include <array>
#include <cstdint>

class CXlOper;

namespace qn::worksheet::limits {

inline constexpr double kCovCompFailure = -999999.99;
inline constexpr int kCovCompYears = 35;
// A year of birth below this is a year; from it on, a serial date.
inline constexpr std::int32_t kFirstBirthSerial = 2193;
inline constexpr int kCovCompExhibitRows = 60;
inline constexpr int kCovCompExhibitColumns = 2;

enum qnCovCompResultType : int {
    kCovCompUnrounded = 0,
    kCovCompTable1 = 1,  // nearest $600, never above the wage base
    kCovCompTable2 = 2,  // $12 below
    kCovCompTable3 = 3,  // nearest $3,000, never above the wage base
};

// Everything one covered compensation rests on.
struct qnCovCompAverage {
    bool ok = false;
    std::int32_t yearOfBirth = 0;
    std::int32_t retirementAge = 0;
    std::int32_t firstYear = 0;
    std::int32_t lastYear = 0;
    double wageBase = 0.0;  // W, the calculation year's
    double average = 0.0;   // A
    std::array<double, kCovCompYears> basesUsed{};
};

std::int32_t qnCovCompYearOfBirth(std::int32_t yearOrDateOfBirth);
qnCovCompAverage qnCovCompAverageOf(std::int32_t lawYear, std::int32_t calculationYear, double nawIncrease,
                                    std::int32_t yearOrDateOfBirth);
// The result of a type from the average: rounded, then never above W.
double qnCovCompRounded(const qnCovCompAverage& average, int resultType);

// The covered compensation, or kCovCompFailure. With an exhibit (60 x 2,
// empty text) its values are written and the unrounded, unlimited average
// is returned.
double qnCoveredCompensation(std::int32_t lawYear, std::int32_t calculationYear, double nawIncrease,
                             std::int32_t yearOrDateOfBirth, int resultType, CXlOper* exhibit);
// The labels of the exhibit.
void qnCoveredCompExhibit(CXlOper& result);

}  // namespace qn::worksheet::limits
