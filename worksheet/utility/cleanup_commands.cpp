// The hidden commands of the clean-up schedule: DetachAddinCleanup runs the
// core's post-calculation clean-up and schedules itself 15 seconds later;
// TurboCalc stops the schedule.
#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "worksheet/utility/cleanup_schedule.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

constexpr double kCleanupInterval = 15.0;  // seconds

// A command: Excel ignores its result.
CXlOper* DetachAddinCleanupImpl(CXlOper&) {
    if (addin::IsBound(addin::qnEntryPointTable.qn_PostCalc_Cleanup)) addin::qnEntryPointTable.qn_PostCalc_Cleanup();
    qnScheduleOnTime(kCleanupInterval);
    return nullptr;
}

// Withdraws the pending run as well as forgetting it, so that no run is
// left pending for a removed add-in.
CXlOper* TurboCalcImpl(CXlOper&) {
    qnCancelCleanupTimer();
    return nullptr;
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(DetachAddinCleanup, qn::worksheet::utility::kDetachAddinCleanupRow,
                      qn::worksheet::utility::DetachAddinCleanupImpl)
QN_WORKSHEET_FUNCTION(TurboCalc, qn::worksheet::utility::kTurboCalcRow, qn::worksheet::utility::TurboCalcImpl)
