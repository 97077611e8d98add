// SSNRA, SSNRDate, SSERDate and SSEntitlementDate: the retirement age and
// dates that follow from a date of birth.
#include "addin/worksheet_entry.h"
#include "platform/excel/xlapi.h"
#include "runtime/serial_date.h"
#include "worksheet/limits/social_security_rows.h"
#include "worksheet/limits/ss_dates.h"

namespace qn::worksheet::limits {
namespace {

// A serial the date functions take as a date (1 January 1900 to
// 31 December 9999); the serial-date library decides.
bool IsDate(std::int32_t serial) { return qnIsDate(serial); }

// A date that follows from the date of birth: #VALUE! for a birth date that
// is no date, and for a date that would fall after 31 December 9999.
CXlOper* SetDateFromBirth(CXlOper& result, std::int32_t DOB, std::int32_t (*rule)(std::int32_t)) {
    if (!IsDate(DOB)) return &result.SetError(xlerrValue);
    const std::int32_t date = rule(DOB);
    if (!IsDate(date)) return &result.SetError(xlerrValue);
    result.SetNum(date);
    return &result;
}

CXlOper* SSNRAImpl(CXlOper& result, std::int32_t DOB) {
    if (!IsDate(DOB)) return &result.SetError(xlerrValue);
    result.SetNum(qnSSNormalRetirementAge(DOB));
    return &result;
}

CXlOper* SSNRDateImpl(CXlOper& result, std::int32_t DOB) {
    return SetDateFromBirth(result, DOB, qnSSNormalRetirementDate);
}

CXlOper* SSERDateImpl(CXlOper& result, std::int32_t DOB) {
    return SetDateFromBirth(result, DOB, qnSSEarliestRetirementDate);
}

CXlOper* SSEntitlementDateImpl(CXlOper& result, std::int32_t DOB) {
    return SetDateFromBirth(result, DOB, qnSSEntitlementDate);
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
