// SSMaxPIA: the primary insurance amount of a worker who earned at least the
// taxable wage base every year, or the exhibit of its calculation.
#include <algorithm>

#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "platform/toolkit/convert.h"
#include "runtime/serial_date.h"
#include "worksheet/common/operands.h"
#include "worksheet/limits/pia.h"
#include "worksheet/limits/pia_exhibit.h"
#include "worksheet/limits/social_security_rows.h"
#include "worksheet/limits/ss_dates.h"

namespace qn::worksheet::limits {
namespace {

// Earnings above any wage base, so that every year counts at the base.
constexpr double kMaximumEarnings = 9999999.0;
constexpr int kMostExhibitRows = 300;
constexpr short kRequestExhibit = 1;

// Every date the calculation reads or shows is a date: the three given and
// the commencement and normal retirement dates that follow from them (a
// birth late in 9999's century reaches them only after 31 December 9999).
bool HoldsDates(const qnPIAInput& input) {
    if (!qnIsDate(input.DateOfBirth) || !qnIsDate(input.DateOfTermination) || !qnIsDate(input.Commencement))
        return false;
    return qnIsDate(qnPIADerive(input).commencement) && qnIsDate(qnSSNormalRetirementDate(input.DateOfBirth));
}

// The exhibit is the result whatever the calling range: as many rows as the
// calculation needs, or as the range has when it is taller.
CXlOper* PIAExhibit(CXlOper& result, const qnPIAInput& input) {
    int callerRows = 0, callerColumns = 0;
    if (!XlGetCallerDims(callerRows, callerColumns)) return &result.SetError(xlerrNA);
    const qnPIADates dates = qnPIADerive(input);
    if (dates.entries > kPIAEarningsYears) return &result.SetError(xlerrValue);
    const int needed = qnPIAExhibitRows(dates);
    const int rows = std::min(kMostExhibitRows, std::max(callerRows, needed));
    if (!result.AllocArray(rows, kPIAExhibitColumns, CXlOper(u""))) return &result.SetError(xlerrValue);
    qnPIA(input, &result);
    return &result;
}

CXlOper* SSMaxPIAImpl(CXlOper& result, std::int32_t LawYear, const CXlOper& DOB, const CXlOper& DOT,
                      const CXlOper& SSDOC, short PostDOTEarnings, const CXlOper& CPI, const CXlOper& NAWI,
                      short Request) {
    addin::CodeSetOf<kSSMaxPIARow, addin::ArgIndex(kSSMaxPIARow, u"PostDOTEarnings")>().Check(PostDOTEarnings,
                                                                                            "PostDOTEarnings");
    addin::CodeSetOf<kSSMaxPIARow, addin::ArgIndex(kSSMaxPIARow, u"Request")>().Check(Request, "Request");
    if (qnOmittedAfterCoerce(SSDOC) || qnOmittedAfterCoerce(DOB) || qnOmittedAfterCoerce(DOT)) return &result.SetError(xlerrValue);

    qnPIAInput input;
    input.LawYear = LawYear;
    input.DateOfBirth = CScalarConvertParams<int>("DOB", 0, 0).Convert(DOB);
    input.DateOfTermination = CScalarConvertParams<int>("DOT", 0, 0).Convert(DOT);
    input.Commencement = CScalarConvertParams<int>("SSDOC", 0, 0).Convert(SSDOC);
    input.PostTerminationEarnings = PostDOTEarnings;
    input.CPI = CScalarConvertParams<double>("CPI", XLA_DEFAULT_EMPTY, 0.0).Convert(CPI);
    input.NAWI = CScalarConvertParams<double>("NAWI", XLA_DEFAULT_EMPTY, 0.0).Convert(NAWI);
    input.Earnings.fill(kMaximumEarnings);
    if (!HoldsDates(input)) return &result.SetError(xlerrValue);

    if (Request == kRequestExhibit) return PIAExhibit(result, input);
    result.SetNum(qnPIA(input, nullptr));
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::limits

QN_WORKSHEET_FUNCTION(SSMaxPIA, qn::worksheet::limits::kSSMaxPIARow,
                      qn::worksheet::limits::SSMaxPIAImpl)
