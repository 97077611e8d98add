#include "worksheet/limits/ss_series.h"

#include "addin/entry_points.h"
#include "runtime/worksheet_support.h"

namespace qn::worksheet::limits {
namespace {

using SeriesExport = std::int32_t (*)(std::int32_t, std::int32_t, double, double*);

double ReadSeries(SeriesExport get, std::int32_t lawYear, std::int32_t year, double increase) {
    try {
        double value = 0.0;
        if (get(lawYear, year, increase, &value) != 0) return kSeriesMissing;
        return value;
    } catch (...) {
        return kSeriesCallFailed;
    }
}

}  // namespace

double qnGetSSNAW(std::int32_t lawYear, std::int32_t year, double nawIncrease) {
    return ReadSeries(addin::qnEntryPointTable.qn_SSNAW, lawYear, year, nawIncrease);
}

double qnGetSSTaxableWageBase(std::int32_t lawYear, std::int32_t year, double nawIncrease) {
    return ReadSeries(addin::qnEntryPointTable.qn_SSTaxableWageBase, lawYear, year, nawIncrease);
}

double qnGetSSAnnualCOLA(std::int32_t lawYear, std::int32_t year, double cpiIncrease) {
    return ReadSeries(addin::qnEntryPointTable.qn_SSAnnualCOLA, lawYear, year, cpiIncrease);
}

double qnSSBendPoint(std::int32_t lawYear, std::int32_t year, double nawIncrease, std::int32_t bendPointNumber) {
    if (lawYear < kFirstBendPointYear || year < kFirstBendPointYear) return kBendPointYearTooEarly;
    const double naw = qnGetSSNAW(lawYear, year - 2, nawIncrease);
    if (naw < 0.0) return naw;
    switch (bendPointNumber) {
        case 1: return qnRoundDecimals(naw * kFirstBendPoint1979 / kBendPointBaseWage, 0);
        case 2: return qnRoundDecimals(naw * kSecondBendPoint1979 / kBendPointBaseWage, 0);
        default: return kBendPointNumberUnknown;
    }
}

}  // namespace qn::worksheet::limits
