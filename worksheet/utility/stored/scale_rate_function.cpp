// qnScaleRate: the mortality improvement rate of a projection scale for an
// age and a calendar year.
#include <cstdint>
#include <string>

#include "addin/entry_points.h"
#include "addin/startup_log.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/convert.h"
#include "platform/excel/xlapi.h"
#include "worksheet/common/operands.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::stored {
namespace {

CXlOper* qnScaleRateImpl(CXlOper& result, const CXlOper& Age, const CXlOper& ScaleName, const CXlOper& CalendarYear) {
    const short year = CScalarConvertParams<short>("CalendarYear", XLA_DEFAULT_EMPTY | XLA_DEFAULT_BLANK, -1).Convert(CalendarYear);
    if (qnOmittedOrError(Age) || !ScaleName.IsString()) return &result.SetError(xlerrValue);
    const int age = Age.ToInt();  // throws on text: the frame answers #VALUE!
    if (age < INT16_MIN || age > INT16_MAX) return &result.SetError(xlerrValue);
    const std::u16string name = ScaleName.GetStringW();
    // The year goes twice: as the year and as the retired second year; -2 is
    // the retired blending argument's "not used".
    const double rate = addin::qnEntryPointTable.qn_ScaleRate(static_cast<std::int16_t>(age), name.c_str(),
                                                              year, year, -2.0);
    if (rate == QN_RETIRED_PARAMETER_VALUE) addin::qnWarnRetiredProjectionParams();
    if (rate < -9998.0) return &result.SetError(xlerrValue);
    result.SetNum(rate);
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::stored

QN_WORKSHEET_FUNCTION(qnScaleRate, qn::worksheet::utility::kQnScaleRateRow, qn::worksheet::stored::qnScaleRateImpl)
