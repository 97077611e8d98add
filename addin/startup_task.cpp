#include "addin/startup_task.h"

#include "addin/app_log.h"
#include "addin/entry_points.h"
#include "addin/library_binder.h"
#include "core/caches.h"

namespace qn::addin {

bool qnStartupTask::operator()() {
    if (!firstCall_) {
        if (!IsBound(qnEntryPointTable.qnSyncWithServer)) return false;
        double directoryTime = 0;
        return qnEntryPointTable.qnSyncWithServer(&directoryTime) != 0;
    }
    bool attempted = false;
    const bool ok = qnBindLibrary(folder_.c_str(), &attempted, qnLogPath());
    if (ok) {
        firstCall_ = false;
    } else {
        // No worksheet call may reach a core whose binding or set-up failed.
        qnResetEntryPoints();
    }
    return ok;
}

void qnReinitPoolsCallback::operator()() const {
    qnSweepCaches();
}

}  // namespace qn::addin
