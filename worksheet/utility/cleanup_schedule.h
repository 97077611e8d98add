#pragma once
// The add-in's periodic clean-up: the command DetachAddinCleanup runs the
// core's post-calculation clean-up and schedules itself again through
// Excel's ON.TIME. One run at most is pending at any time: scheduling again
// replaces the pending run, and the add-in's removal withdraws it.
namespace qn::worksheet::utility {

// The Excel date-time of the pending run; 0 when none is scheduled.
double qnScheduledCleanupTime() noexcept;
// Forgets the pending run without withdrawing it.
void qnClearScheduledTime() noexcept;
// Withdraws the pending run, if any, through ON.TIME (Excel's answer is not
// looked at) and forgets it.
void qnCancelCleanupTimer();
// Schedules DetachAddinCleanup `delaySeconds` from now in place of any
// pending run; false when Excel refused (nothing is then pending).
bool qnScheduleOnTime(double delaySeconds);

}  // namespace qn::worksheet::utility
