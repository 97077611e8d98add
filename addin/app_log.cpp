#include "addin/app_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "addin/dispatcher.h"
#include "addin/entry_points.h"
#include "platform/win/clock.h"

namespace qn::addin {

namespace {

std::mutex g_pathMutex;
std::filesystem::path g_logPath;
std::atomic<CleanupCanceller> g_cleanupCanceller{nullptr};

}  // namespace

const std::filesystem::path& qnLogPath() noexcept {
    // Written once by the open hook before any reader runs.
    return g_logPath;
}

void qnSetLogPath(std::filesystem::path path) {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    if (path.native().size() >= kMaxPathChars) path.clear();
    g_logPath = std::move(path);
}

void qnStartLog(int excelVersion) {
    if (g_logPath.empty()) return;
    std::FILE* out = std::fopen(g_logPath.c_str(), "w");
    if (!out) return;  // the logs folder is not made here
    qn::win::SYSTEMTIME t{};
    qn::win::GetLocalTime(&t);
    std::fprintf(out, "%s", "Quennel Log:\n\n");
    std::fprintf(out, "Started %d/%d/%d at %d:%d:%d \n\n", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute,
                 t.wSecond);
    std::fprintf(out, "Excel %1.1f\n", static_cast<double>(excelVersion));
    std::fprintf(out, "%s\n\n", "Quennex 0.4.6 - Demo");
    std::fclose(out);
}

void qnInstallCleanupCanceller(CleanupCanceller cancel) noexcept { g_cleanupCanceller.store(cancel); }

void qnCancelCleanupTimer() {
    if (CleanupCanceller cancel = g_cleanupCanceller.load()) cancel();
}

void qnLogExit() noexcept {
    qnStopDispatcher();
    try {
        qnCancelCleanupTimer();
    } catch (...) {
    }
    try {
        if (!g_logPath.empty()) {
            if (std::FILE* out = std::fopen(g_logPath.c_str(), "a+")) {
                qn::win::SYSTEMTIME t{};
                qn::win::GetLocalTime(&t);
                std::fprintf(out, "Exit %d/%d/%d at %d:%d:%d \n\n", t.wMonth, t.wDay, t.wYear, t.wHour,
                             t.wMinute, t.wSecond);
                std::fclose(out);
            }
        }
    } catch (...) {
    }
    qnRunShutdownHook();
}

}  // namespace qn::addin
