#include "addin/app_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "addin/dispatcher.h"
#include "addin/entry_points.h"
#include "platform/toolkit/xloper.h"
#include "platform/win/clock.h"

namespace qn::addin {

namespace {

constexpr double kFiveMinutes = 0.003472222222222222;

std::mutex g_pathMutex;
std::filesystem::path g_logPath;
std::atomic<double> g_cleanupTime{0.0};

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

void qnSetCleanupTime(double time) noexcept { g_cleanupTime.store(time); }
double qnCleanupTime() noexcept { return g_cleanupTime.load(); }

void qnCancelCleanupTimer() {
    const double t = g_cleanupTime.load();
    if (t == 0) return;
    const bool detach = t > 0;
    CXlOper when(detach ? t : -t);
    CXlOper macro(detach ? u"DetachAddinCleanup" : u"TurboCalc");
    CXlOper latest(detach ? t + kFiveMinutes : kFiveMinutes - t);
    CXlOper cancel;
    cancel.SetBool(false);
    CXlOper answer;
    answer.Excel(xlcOnTime, when, macro, latest, cancel);  // the answer is not looked at
    g_cleanupTime.store(0.0);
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
