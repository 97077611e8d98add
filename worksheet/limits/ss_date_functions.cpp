// SSNRA, SSNRDate, SSERDate and SSEntitlementDate: the retirement age and
// dates that follow from a date of birth.
#include "addin/worksheet_entry.h"
#include "worksheet/limits/social_security_rows.h"
#include "worksheet/limits/ss_dates.h"

namespace qn::worksheet::limits {
namespace {

CXlOper* SSNRAImpl(CXlOper& result, std::int32_t DOB) {
    result.SetNum(qnSSNormalRetirementAge(DOB));
    return &result;
}

CXlOper* SSNRDateImpl(CXlOper& result, std::int32_t DOB) {
    result.SetNum(qnSSNormalRetirementDate(DOB));
    return &result;
}

CXlOper* SSERDateImpl(CXlOper& result, std::int32_t DOB) {
    result.SetNum(qnSSEarliestRetirementDate(DOB));
    return &result;
}

CXlOper* SSEntitlementDateImpl(CXlOper& result, std::int32_t DOB) {
    result.SetNum(qnSSEntitlementDate(DOB));
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::limits

QN_WORKSHEET_FUNCTION(SSNRA, qn::worksheet::limits::kSSNRARow, qn::worksheet::limits::SSNRAImpl)
QN_WORKSHEET_FUNCTION(SSNRDate, qn::worksheet::limits::kSSNRDateRow,
                      qn::worksheet::limits::SSNRDateImpl)
QN_WORKSHEET_FUNCTION(SSERDate, qn::worksheet::limits::kSSERDateRow,
                      qn::worksheet::limits::SSERDateImpl)
QN_WORKSHEET_FUNCTION(SSEntitlementDate, qn::worksheet::limits::kSSEntitlementDateRow,
                      qn::worksheet::limits::SSEntitlementDateImpl)
