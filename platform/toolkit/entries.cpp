// The XLL entry points the toolkit owns, the toolkit's own ribbon callback,
// and the few controls through which the stand-in host drives what the
// operating system would drive on the original platform (process attach and
// detach, the message pump, the shared clock, the function wizard).
#include <mutex>

#include "platform/export.h"
#include "platform/toolkit/app.h"
#include "platform/toolkit/entries.h"
#include "platform/toolkit/wizard.h"
#include "platform/toolkit/xloper.h"
#include "platform/win/clock.h"
#include "platform/win/message_window.h"
#include "platform/entry/entry.h"

namespace {
// Entry points run one at a time: Excel calls them on its main thread, and
// the host's attach and detach may come from any thread.
std::recursive_mutex& EntryLock() {
    static std::recursive_mutex lock;
    return lock;
}

// An application step under the entry lock; what it throws answers 0, as an
// entry point must not let an exception reach its caller.
template <class Step>
int AppStep(Step step) {
    std::lock_guard<std::recursive_mutex> lock(EntryLock());
    try {
        return step(*CXllApp::GetApp());
    } catch (...) {
        return 0;
    }
}

CXlFunctionDescriptor g_ribbonDescriptor = {
    nullptr,
    "RibbonCallback_4",
    "RibbonCallback_12",
    "JP",
    "JQ",
    u"RibbonCallback",
    nullptr,
    u"Control",
    2,
    nullptr,
    u"14",
    u"",
    0,
    nullptr,
    nullptr,
    u"Callback of the add-in's ribbon controls",
    nullptr,
    u"The control that was used\0",
    nullptr,
    u"{RibbonCallback,,,Callback of the add-in's ribbon controls,14,2,0,J,{{0,{Control,Value,0,,"
    u"The control that was used,,,,}}},{},3,,0,0,,,,0,0}",
    0,
    0,
};
}  // namespace

namespace qn::toolkit {
void LinkToolkitDescriptors() noexcept {
    static std::once_flag once;
    std::call_once(once, [] { CXlStaticRegistrar link(&g_ribbonDescriptor); });
}
const CXlFunctionDescriptor& RibbonCallbackDescriptor() noexcept { return g_ribbonDescriptor; }
}  // namespace qn::toolkit

QN_C_EXPORT(xlAutoOpen, 0)() { return AppStep([](CXllApp& app) { return app.DoAutoOpen(); }); }

QN_C_EXPORT(xlAutoClose, 0)() { return AppStep([](CXllApp& app) { return app.DoAutoClose(); }); }

QN_C_EXPORT(xlAutoAdd, 0)() { return AppStep([](CXllApp& app) { return app.DoAutoAdd(); }); }

QN_C_EXPORT(xlAutoRemove, 0)() { return AppStep([](CXllApp& app) { return app.DoAutoRemove(); }); }

namespace {
template <class Oper>
void FreeResult(Oper* oper) noexcept {
    if (!oper || !(oper->xltype & xlbitDLLFree)) return;
    qn::toolkit::FreeOwned(*oper);
    qn::toolkit::CountAutoFree();
}
}  // namespace

// Excel hands back every result we marked with xlbitDLLFree. A release
// takes no memory: without the thread's storage it releases all the same.
QN_C_EXPORT(xlAutoFree12, FreeResult<XLOPER12>)(LPXLOPER12 oper) { FreeResult(oper); }

QN_C_EXPORT(xlAutoFree, FreeResult<XLOPER>)(LPXLOPER oper) { FreeResult(oper); }

namespace {
// Action 1 asks for the add-in's display name; anything else is #VALUE!.
CXlOper ManagerInfo(const CXlOper& action) {
    CXlOper result;
    bool ok = false;
    double code = action.ToDouble(&ok);
    if (ok && code == 1.0) {
        CXllApp* app = CXllApp::GetApp();
        if (!app->m_strTitle.IsEmpty()) {
            result.SetString(app->m_strTitle.Get());
        } else {
            std::u16string path = app->GetXllPathW();
            std::size_t slash = path.find_last_of(u"/\\");
            std::u16string file = slash == std::u16string::npos ? path : path.substr(slash + 1);
            std::size_t dot = file.find_last_of(u'.');
            result.SetString(dot == std::u16string::npos ? file : file.substr(0, dot));
        }
    } else {
        result.SetError(xlerrValue);
    }
    return result;
}
}  // namespace

QN_C_EXPORT(xlAddInManagerInfo12, nullptr)(LPXLOPER12 action) {
    try {
        CXlOper result = ManagerInfo(CXlOper(action));
        return result.Ret12();
    } catch (...) {
        return CXlOper::RetError(xlerrValue)->Ret12();
    }
}

QN_C_EXPORT(xlAddInManagerInfo, nullptr)(LPXLOPER action) {
    try {
        CXlOper result = ManagerInfo(CXlOper(action));
        return result.Ret4();
    } catch (...) {
        return CXlOper::RetError(xlerrValue)->Ret4();
    }
}

QN_C_EXPORT(RibbonCallback_12, 0)(LPXLOPER12 control) {
    try {
        return CXllApp::GetApp()->OnRibbonCallback(CXlOper(control));
    } catch (...) {
        return 0;
    }
}

QN_C_EXPORT(RibbonCallback_4, 0)(LPXLOPER control) {
    try {
        return CXllApp::GetApp()->OnRibbonCallback(CXlOper(control));
    } catch (...) {
        return 0;
    }
}

// --- controls for the stand-in host -------------------------------------

// Process attach: after every static initialiser of the add-in has run.
QN_C_EXPORT(QnHostAttach, 0)() { return AppStep([](CXllApp& app) { return app.DoAttach(); }); }

// Process detach: before the add-in is unloaded.
QN_C_EXPORT(QnHostDetach, 0)() { return AppStep([](CXllApp& app) { return app.DoDetach(); }); }

namespace {
void SetWizard(int open) noexcept { qn::toolkit::SetFunctionWizardOpen(open != 0); }
}  // namespace

// A flag, set with or without the thread's storage.
QN_C_EXPORT(QnHostSetFunctionWizard, SetWizard)(int open) { SetWizard(open); }

// The function the wizard hook last recorded (NUL-terminated into buffer).
namespace {
constexpr auto kNoWizardFunction = [](char* buffer, int size) noexcept {
    if (buffer != nullptr && size > 0) buffer[0] = 0;
    return 0;
};
}  // namespace

QN_C_EXPORT(QnHostWizardFunction, kNoWizardFunction)(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    try {
        std::string name = CWizardHook::LastFunction();
        int n = static_cast<int>(name.size()) < size - 1 ? static_cast<int>(name.size()) : size - 1;
        name.copy(buffer, static_cast<std::size_t>(n));
        buffer[n] = 0;
        return n;
    } catch (...) {
        buffer[0] = 0;
        return 0;
    }
}

// The drop-down list of a function's argument; null when there is none. The
// text lives until the add-in is unloaded.
QN_C_EXPORT(QnHostArgumentList, nullptr)
(const char16_t* function, int position, char16_t* valueSeparator, char16_t* itemSeparator) {
    if (!function) return nullptr;
    try {
        const auto* list = CXlWizExUIArgumentListCreator::Find(function, position);
        if (!list) return nullptr;
        if (valueSeparator) *valueSeparator = list->ValueSeparator();
        if (itemSeparator) *itemSeparator = list->ItemSeparator();
        return list->ListText().c_str();
    } catch (...) {
        return nullptr;
    }
}

// Delivers the calling thread's posted messages and due timers.
QN_C_EXPORT(QnHostPumpMessages, 0)() {
    try {
        return qn::win::PumpMessages();
    } catch (...) {
        return 0;
    }
}

// One clock for the whole process, as the operating system gives: the host
// lends its clock (a qn::win::Clock) so that timers and waits in the add-in
// follow it. Null restores the add-in's own system clock.
namespace {
void LendClock(void* clock) noexcept { qn::win::SetClock(static_cast<qn::win::Clock*>(clock)); }
}  // namespace

// One pointer, stored with or without the thread's storage.
QN_C_EXPORT(QnHostSetClock, LendClock)(void* clock) { LendClock(clock); }

QN_C_EXPORT(QnHostAutoFreeCount, 0)() { return qn::toolkit::AutoFreeCount(); }
