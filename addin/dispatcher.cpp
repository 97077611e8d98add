#include "addin/dispatcher.h"

#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>

#include "addin/startup_log.h"
#include "addin/worksheet_lock.h"
#include "platform/win/message_window.h"
#include "platform/win/module.h"
#include "platform/win/type_name.h"

namespace qn::addin {

namespace {

constexpr const char16_t* kClassName = u"QuennexDemoRuntime";
constexpr qn::win::UINT_PTR kTimerId = 1;
constexpr qn::win::UINT kPeriodMs = 500;

struct Flags {
    bool startupDue = false;
    bool flushDue = false;
    bool coreReady = false;
    bool initializationFailed = false;
};

// Touched only on the main thread (start, stop, ticks).
StartupTask g_task;
FlushCallback g_flush;
qn::win::HWND g_window = nullptr;
void* g_module = nullptr;

std::mutex g_flagsMutex;  // the start-up state lock
Flags g_flags;

qn::win::LRESULT qnDispatcherWndProc(qn::win::HWND window, qn::win::UINT message, qn::win::WPARAM w,
                                     qn::win::LPARAM l) {
    if (message != qn::win::WM_TIMER) return qn::win::DefWindowProcW(window, message, w, l);
    try {
        qnDispatcherTick();
    } catch (...) {
        std::lock_guard<std::mutex> lock(g_flagsMutex);
        g_flags.flushDue = true;
    }
    return 0;
}

// Runs the start-up task and writes its outcome; true when it succeeded.
bool RunStartup() {
    qnSetStartupStage("starting core initialization");
    bool ok = false;
    try {
        ok = g_task ? g_task() : false;
    } catch (const std::exception& e) {
        qnStartupLog(("Core initialization exception at " + qnStartupStage() + ": " +
                      qn::win::TypeDisplayName(typeid(e)))
                         .c_str());
        ok = false;
    } catch (...) {
        qnStartupLog(("Core initialization exception at " + qnStartupStage() + ": unclassified native exception")
                         .c_str());
        ok = false;
    }
    qnStartupLog(ok ? "QN functions are ready" : "Core library initialization failed; restart required");
    return ok;
}

}  // namespace

void qnDispatcherTick() {
    std::unique_lock<std::recursive_mutex> worksheet(qnWorksheetLock(), std::defer_lock);
    try {
        if (!worksheet.try_lock()) return;  // a calculation runs: wait for a later tick
    } catch (...) {
        return;  // refused at the nesting limit
    }
    bool runFlush = false, runStartup = false;
    {
        std::lock_guard<std::mutex> lock(g_flagsMutex);
        runFlush = g_flags.flushDue && g_flags.coreReady;
        if (g_flags.coreReady) g_flags.flushDue = false;  // kept until the core is ready
        runStartup = g_flags.startupDue && !g_flags.initializationFailed;
        g_flags.startupDue = false;
    }
    if (runFlush && g_flush) g_flush();
    if (runStartup) {
        const bool ok = RunStartup();
        std::lock_guard<std::mutex> lock(g_flagsMutex);
        if (g_flags.coreReady || ok) {
            g_flags.coreReady = true;
            g_flags.initializationFailed = false;
        } else {
            g_flags.initializationFailed = true;
        }
    }
}

void qnStartDispatcher(StartupTask task, FlushCallback flush) {
    if (g_window) return;
    g_task = std::move(task);
    g_flush = std::move(flush);
    {
        std::lock_guard<std::mutex> lock(g_flagsMutex);
        g_flags = Flags{};
        g_flags.startupDue = true;
    }
    g_module = qn::win::ModuleFromAddress(reinterpret_cast<const void*>(&qnStartDispatcher));
    qn::win::WNDCLASSW wc{};
    wc.lpfnWndProc = &qnDispatcherWndProc;
    wc.hInstance = g_module;
    wc.hCursor = qn::win::LoadCursorW(nullptr, qn::win::IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<void*>(static_cast<std::intptr_t>(qn::win::COLOR_WINDOW + 1));
    wc.lpszClassName = kClassName;
    qn::win::RegisterClassW(&wc);
    g_window = qn::win::CreateWindowExW(0, kClassName, u"QN runtime dispatcher", 0, 0, 0, 0, 0,
                                        qn::win::HWND_MESSAGE, nullptr, g_module, nullptr);
    if (!g_window) throw std::runtime_error("QN runtime dispatcher could not be created");
    if (!qn::win::SetTimer(g_window, kTimerId, kPeriodMs, nullptr)) {
        qnStopDispatcher();
        throw std::runtime_error("QN startup timer could not be created");
    }
}

void qnStopDispatcher() noexcept {
    if (g_window) {
        qn::win::KillTimer(g_window, kTimerId);
        qn::win::DestroyWindow(g_window);
        g_window = nullptr;
        qn::win::UnregisterClassW(kClassName, g_module);
    }
    g_task = nullptr;
    g_flush = nullptr;
}

void qnRequestFlush() noexcept {
    std::lock_guard<std::mutex> lock(g_flagsMutex);
    g_flags.flushDue = true;
}

DispatcherState qnDispatcherState() {
    std::lock_guard<std::mutex> lock(g_flagsMutex);
    return {g_window != nullptr, g_flags.startupDue, g_flags.flushDue, g_flags.coreReady,
            g_flags.initializationFailed};
}

bool qnCoreReady() noexcept {
    std::lock_guard<std::mutex> lock(g_flagsMutex);
    return g_flags.coreReady;
}

}  // namespace qn::addin
