#include "worksheet/utility/cleanup_schedule.h"

#include <atomic>
#include <string_view>

#include "addin/app_log.h"
#include "platform/excel/xlapi.h"
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::utility {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// Excel may run a scheduled command this late when it is busy.
constexpr double kLatestDelay = 300.0 / kSecondsPerDay;
constexpr std::u16string_view kCleanupCommand = u"DetachAddinCleanup";

// Written under the worksheet lock by the commands; exchanged at exit.
std::atomic<double> g_scheduledTime{0.0};

// Excel's ON.TIME: schedules (or withdraws) the command at `time`. The C
// API's return code: 0 when Excel accepted the call.
int OnTime(double time, bool schedule) {
    const CXlOper when(time);
    const CXlOper macro(kCleanupCommand);
    const CXlOper latest(time + kLatestDelay);
    CXlOper flag;
    flag.SetBool(schedule);
    CXlOper answer;
    return answer.Excel(xlcOnTime, when, macro, latest, flag);
}

// Excel's NOW as a date-time; throws when Excel cannot answer.
double Now() {
    CXlOper now;
    double value = 0;
    if (now.Excel(xlfNow) != xlretSuccess || !now.TryGetDouble(value)) throw CXlApiException(xlfNow, xlretFailed);
    return value;
}

// The exit path of the shell withdraws the pending run through this.
const bool kCancellerInstalled = (addin::qnInstallCleanupCanceller(&qnCancelCleanupTimer), true);

}  // namespace

double qnScheduledCleanupTime() noexcept { return g_scheduledTime.load(); }

void qnClearScheduledTime() noexcept { g_scheduledTime.store(0.0); }

void qnCancelCleanupTimer() {
    const double time = g_scheduledTime.exchange(0.0);
    if (time != 0) OnTime(time, false);
}

bool qnScheduleOnTime(double delaySeconds) {
    // A second chain would run beside the first and outlive the removal.
    qnCancelCleanupTimer();
    const double time = Now() + delaySeconds / kSecondsPerDay;
    if (OnTime(time, true) != xlretSuccess) return false;
    g_scheduledTime.store(time);
    return true;
}

}  // namespace qn::worksheet::utility
