// KHourService: years of service credited by the thousand-hour rule, with
// the three "close" texts when the caller asks to be told about spans whose
// hours fall just short.
#include "addin/worksheet_entry.h"
#include "runtime/age_service.h"
#include "runtime/serial_date.h"
#include "worksheet/common/operands.h"
#include "worksheet/life/date_arguments.h"
#include "worksheet/life/date_functions.h"
#include "worksheet/life/date_rows.h"

namespace qn::worksheet::life {
namespace {

constexpr std::int32_t kDefaultHoursNeeded = 1000;
constexpr std::int32_t kDefaultHoursInYear = 2080;
// Hours within this share of those needed count as close.
constexpr double kCloseShare = 0.92;

std::int32_t WholeOr(const CXlOper& value, std::int32_t missing) {
    return value.IsMissing() ? missing : qnWholeOr(value, 0);
}

// The flag and the close threshold; false when FlagIfClose is neither
// omitted, a number nor a boolean.
bool ReadCloseFlag(const CXlOper& flagIfClose, std::int32_t hoursNeeded, bool& flag, std::int32_t& threshold) {
    const auto share = static_cast<std::int32_t>(kCloseShare * hoursNeeded);
    if (flagIfClose.IsMissing()) {
        flag = false;
        threshold = share;
    } else if (flagIfClose.IsNumber()) {
        threshold = qnWholeOr(flagIfClose, 0);
        flag = threshold < hoursNeeded;
    } else if (flagIfClose.IsBool()) {
        flag = flagIfClose.GetBool();
        threshold = share;
    } else {
        return false;
    }
    return true;
}

CXlOper* SetCredited(CXlOper& result, double credited) {
    if (credited == -1000) result.SetString(u"Close in hire year");
    else if (credited == -2000) result.SetString(u"Close in termination year");
    else if (credited == -3000) result.SetString(u"Close");
    else if (credited < 0) return ValueError(result);
    else result.SetNum(credited);
    return &result;
}

}  // namespace

CXlOper* KHourServiceImpl(CXlOper& result, const CXlOper& DOH, const CXlOper& DOC, const CXlOper& PlanBegin,
                          const CXlOper& FlagIfClose, const CXlOper& HoursNeededToCreditYear,
                          const CXlOper& TotalHoursInYear) {
    std::int32_t hire = 0, asOf = 0, planBegin = 0;
    if (!ValueDate(DOH, hire) || !ValueDate(DOC, asOf)) return ValueError(result);
    const std::int32_t anchor = WholeOr(PlanBegin, qnDateSerial(1, 1, 1900));
    const std::int32_t needed = WholeOr(HoursNeededToCreditYear, kDefaultHoursNeeded);
    const std::int32_t inYear = WholeOr(TotalHoursInYear, kDefaultHoursInYear);
    bool flag = false;
    std::int32_t threshold = 0;
    if (!ReadCloseFlag(FlagIfClose, needed, flag, threshold)) return ValueError(result);
    if (!ValidDate(anchor, planBegin) || needed < 0 || inYear < 0 || threshold < 0) return ValueError(result);
    return SetCredited(result,
                       qnThousandHourService(hire, asOf, planBegin, flag, threshold, needed, inYear));
}

}  // namespace qn::worksheet::life

QN_WORKSHEET_FUNCTION(KHourService, qn::worksheet::life::kKHourServiceRow,
                      qn::worksheet::life::KHourServiceImpl)
