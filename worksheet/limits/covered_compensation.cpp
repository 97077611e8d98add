#include "worksheet/limits/covered_compensation.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/toolkit/xloper.h"
#include "runtime/serial_date.h"
#include "runtime/worksheet_support.h"
#include "worksheet/limits/ss_dates.h"
#include "worksheet/limits/ss_series.h"

namespace qn::worksheet::limits {
namespace {

constexpr std::int32_t kFirstWageBaseYear = 1937;
constexpr std::int32_t kLastLawYear = 2200;
// Forces every result to the wage base when no year lies before the
// calculation year.
constexpr double kAllYearsAtTheBase = 999999999.0;
constexpr int kFirstYearRow = 25;

// Table 1 and 3: the nearest multiple, unless the wage base lies within one
// step above the multiple below; then whichever of the two is nearer.
double NearestStepBelowBase(double a, double w, double step) {
    const double low = std::trunc(a / step) * step;
    if (w - low >= step) return qnRoundDecimals(a / step, 0) * step;
    return (w - a > a - low) ? low : w;
}

void WriteExhibit(CXlOper& out, std::int32_t lawYear, std::int32_t calculationYear, double nawIncrease,
                  const qnCovCompAverage& a) {
    out.Cell(2, 1).SetInt(lawYear);
    out.Cell(3, 1).SetInt(calculationYear);
    out.Cell(5, 1).SetInt(a.yearOfBirth);
    out.Cell(6, 1).SetNum(nawIncrease);
    out.Cell(9, 1).SetInt(a.retirementAge);
    out.Cell(12, 1).SetInt(a.firstYear);
    out.Cell(13, 1).SetInt(a.lastYear);
    out.Cell(15, 1).SetNum(a.wageBase);
    for (int type = kCovCompUnrounded; type <= kCovCompTable3; ++type)
        out.Cell(18 + type, 1).SetNum(qnCovCompRounded(a, type));
    for (int k = 0; k < kCovCompYears; ++k) {
        out.Cell(kFirstYearRow + k, 0).SetInt(a.firstYear + k);
        out.Cell(kFirstYearRow + k, 1).SetNum(a.basesUsed[k]);
    }
}

}  // namespace

std::int32_t qnCovCompYearOfBirth(std::int32_t yearOrDateOfBirth) {
    return yearOrDateOfBirth < kFirstBirthSerial ? yearOrDateOfBirth : qnYearOf(yearOrDateOfBirth);
}

qnCovCompAverage qnCovCompAverageOf(std::int32_t lawYear, std::int32_t calculationYear, double nawIncrease,
                                    std::int32_t yearOrDateOfBirth) {
    qnCovCompAverage a;
    a.yearOfBirth = qnCovCompYearOfBirth(yearOrDateOfBirth);
    a.retirementAge = qnSSRetirementAgeForCovComp(static_cast<std::int16_t>(std::clamp(a.yearOfBirth, -32768, 32767)));
    a.lastYear = a.yearOfBirth + a.retirementAge;
    a.firstYear = a.lastYear - (kCovCompYears - 1);
    if (a.firstYear < kFirstWageBaseYear || lawYear > kLastLawYear) return a;
    a.wageBase = qnGetSSTaxableWageBase(lawYear, calculationYear, nawIncrease);
    if (a.wageBase < 0) return a;
    double sum = 0.0;
    for (int k = 0; k < kCovCompYears; ++k) {
        const std::int32_t year = a.firstYear + k;
        double base = a.wageBase;
        if (year < calculationYear) {
            base = qnGetSSTaxableWageBase(lawYear, year, nawIncrease);
            if (base < 0) return a;
        }
        a.basesUsed[k] = base;
        sum += base;
    }
    a.average = a.firstYear < calculationYear ? sum / kCovCompYears : kAllYearsAtTheBase;
    a.ok = true;
    return a;
}

double qnCovCompRounded(const qnCovCompAverage& a, int resultType) {
    double r = 0.0;
    switch (resultType) {
        case kCovCompTable1: r = NearestStepBelowBase(a.average, a.wageBase, 600.0); break;
        case kCovCompTable2: r = std::trunc(a.average / 12.0) * 12.0; break;
        case kCovCompTable3: r = NearestStepBelowBase(a.average, a.wageBase, 3000.0); break;
        default: r = qnRoundDecimals(a.average, 0); break;
    }
    return std::min(r, a.wageBase);
}

double qnCoveredCompensation(std::int32_t lawYear, std::int32_t calculationYear, double nawIncrease,
                             std::int32_t yearOrDateOfBirth, int resultType, CXlOper* exhibit) {
    const qnCovCompAverage a = qnCovCompAverageOf(lawYear, calculationYear, nawIncrease, yearOrDateOfBirth);
    if (!a.ok) return kCovCompFailure;
    if (!exhibit) return qnCovCompRounded(a, resultType);
    WriteExhibit(*exhibit, lawYear, calculationYear, nawIncrease, a);
    return qnRoundDecimals(a.average, 0);
}

void qnCoveredCompExhibit(CXlOper& result) {
    struct Label {
        int row;
        int column;
        std::u16string_view text;
    };
    static constexpr Label kLabels[] = {
        {0, 0, u"Covered Compensation Detail"}, {2, 0, u"Law Year"},       {3, 0, u"Calculation Year"},
        {5, 0, u"Year of Birth"},    {6, 0, u"Nat'l Avg Wage Increases"},   {9, 0, u"NRA used in CC"},
        {11, 0, u"Years Included:"}, {12, 0, u"First Year"},                {13, 0, u"Last Year"},
        {15, 0, u"Maximum CC"},      {17, 0, u"Covered Compensation:"},     {18, 0, u"Unrounded"},
        {19, 0, u"Table 1"},         {20, 0, u"Table 2"},                   {21, 0, u"Table 3"},
        {23, 1, u"TWB"},             {24, 0, u"Year"},                      {24, 1, u"Used in CC"},
    };
    for (const Label& l : kLabels) result.Cell(l.row, l.column).SetString(l.text);
}

}  // namespace qn::worksheet::limits
