// SSNAW, SSTWB and SSBendPoint: the wage series, the wage base and the PIA
// bend points of a year.
#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "worksheet/limits/social_security_rows.h"
#include "worksheet/limits/ss_series.h"
#include "worksheet/limits/worksheet_result.h"

namespace qn::worksheet::limits {
namespace {


CXlOper* SSNAWImpl(CXlOper& result, std::int32_t LawYear, std::int32_t ProjectToYear,
                   double NationalAvgWageIncreases) {
    return AmountOrValueError(result, qnGetSSNAW(LawYear, ProjectToYear, NationalAvgWageIncreases));
}

CXlOper* SSTWBImpl(CXlOper& result, std::int32_t LawYear, std::int32_t ProjectToYear,
                   double NationalAvgWageIncreases) {
    return AmountOrValueError(result, qnGetSSTaxableWageBase(LawYear, ProjectToYear, NationalAvgWageIncreases));
}

CXlOper* SSBendPointImpl(CXlOper& result, std::int32_t LawYear, std::int32_t ProjectToYear,
                         double NationalAvgWageIncreases, short BendPointNumber) {
    addin::CodeSetOf<kSSBendPointRow, addin::ArgIndex(kSSBendPointRow, u"BendPointNumber")>().Check(
        BendPointNumber, "BendPointNumber");
    return AmountOrValueError(result,
                              qnSSBendPoint(LawYear, ProjectToYear, NationalAvgWageIncreases, BendPointNumber));
}

}  // namespace
}  // namespace qn::worksheet::limits

QN_WORKSHEET_FUNCTION(SSNAW, qn::worksheet::limits::kSSNAWRow, qn::worksheet::limits::SSNAWImpl)
QN_WORKSHEET_FUNCTION(SSTWB, qn::worksheet::limits::kSSTWBRow, qn::worksheet::limits::SSTWBImpl)
QN_WORKSHEET_FUNCTION(SSBendPoint, qn::worksheet::limits::kSSBendPointRow,
                      qn::worksheet::limits::SSBendPointImpl)
