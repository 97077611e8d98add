// FinalAvgComp2: projects salary and bonus from their histories and answers
// the final average compensation at termination or the "Salary & Bonus
// History" exhibit. FinalAvgComp, which it replaces, only checks Request.
#include <cstdint>
#include <memory>

#include "addin/code_set.h"
#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "worksheet/common/operands.h"
#include "worksheet/limits/final_avg_exhibit.h"
#include "worksheet/limits/final_avg_inputs.h"
#include "worksheet/limits/final_avg_work.h"
#include "worksheet/limits/pension_rows.h"

namespace qn::worksheet::limits {
namespace {

constexpr std::int32_t kCompensationLimit = 0;
constexpr std::int16_t kRounded = 0;

enum Request : short { kFinalAverage = 0, kDetailedExhibit = 1 };

CXlOper* Fail(CXlOper& result, const FinalAvgFailure& failure, short request) {
    if (failure.message.empty() || (request <= 0 && !failure.alwaysText)) return &result.SetError(xlerrValue);
    result.SetString(failure.message);
    return &result;
}

bool FillPlanYearLimits(qnFinalAvgWork& w) {
    for (int j = 0; j < w.planYears; ++j) {
        double limit = 0.0;
        const std::int32_t status = addin::qnEntryPointTable.qn_USPensionLimit(
            kCompensationLimit, w.lawYear, w.firstPlanYear + j, w.cpi, kRounded, &limit,
            sizeof limit / sizeof(char16_t));
        if (status != 0) return false;
        w.planYearLimit[static_cast<std::size_t>(j)] = limit;
    }
    return true;
}

CXlOper* FinalAvgComp2Impl(CXlOper& result, const CXlOper& Assumptions, const CXlOper& SalaryHistory,
                           const CXlOper& BonusHistory, short Request) {
    addin::CodeSetOf<kFinalAvgComp2Row, addin::ArgIndex(kFinalAvgComp2Row, u"Request")>().Check(Request,
                                                                                                "Request");
    const auto w = std::make_unique<qnFinalAvgWork>();
    ReadAssumptions(Assumptions, *w);
    FinalAvgFailure failure;
    if (qnOmitted(SalaryHistory)) return Fail(result, {u"No salary history provided."}, Request);
    if (!CheckAssumptions(!qnOmitted(BonusHistory), *w, failure)) return Fail(result, failure, Request);
    if (!ReadHistories(SalaryHistory, BonusHistory, *w, failure)) return Fail(result, failure, Request);
    if (!ProjectSalaryAndBonus(*w, failure)) return Fail(result, failure, Request);
    if (w->apply401a17 && !FillPlanYearLimits(*w)) {
        result.SetString(u"Calculation of pension limit failed.");
        return &result;
    }
    AverageFinalCompensation(*w);
    if (Request == kFinalAverage) {
        result.SetNum(w->finalAverage);
        return &result;
    }
    // The other layouts the wizard lists are not built: #VALUE!.
    if (Request != kDetailedExhibit || !qnSalaryBonusHistoryExhibit(*w, result))
        return &result.SetError(xlerrValue);
    return &result;
}

// The replaced function: Request is checked, nothing is answered.
CXlOper* FinalAvgCompImpl(CXlOper& result, const CXlOper&, const CXlOper&, const CXlOper&, short Request) {
    addin::CodeSetOf<kFinalAvgCompRow, addin::ArgIndex(kFinalAvgCompRow, u"Request")>().Check(Request, "Request");
    return &result.SetError(xlerrValue);
}

}  // namespace
}  // namespace qn::worksheet::limits

QN_WORKSHEET_FUNCTION(FinalAvgComp2, qn::worksheet::limits::kFinalAvgComp2Row,
                      qn::worksheet::limits::FinalAvgComp2Impl)
QN_WORKSHEET_FUNCTION(FinalAvgComp, qn::worksheet::limits::kFinalAvgCompRow,
                      qn::worksheet::limits::FinalAvgCompImpl)
