#include "addin/entry_points.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "addin/calendar_table.h"
#include "addin/library_binder.h"
#include "addin/startup_log.h"
#include "platform/win/last_error.h"
#include "platform/win/module.h"
#include "platform/win/utf.h"

namespace qn::addin {

EntryPointTable qnEntryPointTable;
std::atomic<std::int32_t> DefaultAgeMethod{3};
std::atomic<std::int32_t> DefaultServiceMethod{3};

namespace {

// Appends narrow text to qnLog.txt; skipped when the file does not open.
void AppendLog(const std::filesystem::path& logPath, const std::string& text) {
    if (logPath.empty()) return;
    std::FILE* out = std::fopen(logPath.c_str(), "a+");
    if (!out) return;
    std::fputs(text.c_str(), out);
    std::fclose(out);
}

template <class Fn>
bool Lookup(void* module, const char* name, Fn& field) {
    void* address = module ? qn::win::GetProcAddress(module, name) : nullptr;
    if (!address) return false;
    field = reinterpret_cast<Fn>(address);
    return true;
}

void ForgetModule() noexcept {
    qnEntryPointTable.module = nullptr;
    qnEntryPointTable.ShutdownDI6VOZ = Unbound<decltype(qnEntryPointTable.ShutdownDI6VOZ)>::kStub;
}

// The calculation and administration exports, in the list's order. A
// missing one unbinds its field and the module.
bool BindCalculations(void* module) {
#define QN_ENTRY_POINT(name)                                                  \
    if (!Lookup(module, #name, qnEntryPointTable.name)) {                     \
        qnEntryPointTable.name = Unbound<decltype(&::name)>::kStub;           \
        ForgetModule();                                                       \
        return false;                                                         \
    }
#include "addin/entry_point_list.h"
#undef QN_ENTRY_POINT
    return true;
}

bool RunSetup(const std::filesystem::path& logPath) {
    const char16_t* message = nullptr;
    if (qnEntryPointTable.qn_SetupDLL(&message) != 0) return true;
    std::string text = "Error:  QN Initialization Failed\n";
    // The reason ends its line, so that the next entry (the exit line)
    // starts a line of its own.
    if (message) text += qn::win::Utf16ToUtf8(message) + "\n";
    AppendLog(logPath, text);
    // startup.log names the reason too, before the line that says the
    // start-up failed.
    if (message) qnStartupLog(("Core library set-up failed: " + qn::win::Utf16ToUtf8(message)).c_str());
    return false;
}

// The logged-in user's default age and service methods: the user export
// answers them for the codes -1 and -2 when called without a buffer.
void LoadDateConventions() {
    DefaultAgeMethod = static_cast<std::int32_t>(qnEntryPointTable.qnUserName(nullptr, -1, false));
    DefaultServiceMethod = static_cast<std::int32_t>(qnEntryPointTable.qnUserName(nullptr, -2, false));
}

}  // namespace

void* qnOwnModuleHandle() noexcept {
    return qn::win::ModuleFromAddress(reinterpret_cast<const void*>(&qnOwnModuleHandle));
}

bool qnBindLibrary(const char16_t* folder, bool* attempted, const std::filesystem::path& logPath) {
    if (!attempted) return false;
    *attempted = true;
    ForgetModule();
    if (!folder) return false;
    AppendLog(logPath, "Loading QN Library.\n\n");

    qnLogStartupStage("binding embedded QN library");
    void* module = qnOwnModuleHandle();
    if (!module) {
        qnEntryPointTable.module = nullptr;
        AppendLog(logPath, "Error:  Library failed to load.  Code = " +
                               std::to_string(qn::win::GetLastError()) + "\n");
        return false;
    }
    qnEntryPointTable.module = module;
    AppendLog(logPath, "QN Library Present.\n\n");
    if (!Lookup(module, "qn_SetupDLL", qnEntryPointTable.qn_SetupDLL)) {
        qnEntryPointTable.qn_SetupDLL = nullptr;
        ForgetModule();
        return false;
    }

    qnLogStartupStage("initializing core and company directory");
    if (!RunSetup(logPath)) return false;

    qnLogStartupStage("binding calculation functions");
    if (!BindCalculations(module)) return false;

    qnLogStartupStage("loading date conventions");
    LoadDateConventions();

    qnLogStartupStage("binding calendar callbacks");
    decltype(&::qnGetQNTable) install = nullptr;
    if (!Lookup(module, "qnGetQNTable", install)) {
        ForgetModule();
        return false;
    }
    install(&qnWorksheetCalendarTable);

    qnLogStartupStage("QN library initialization complete");
    return true;
}

void qnRunShutdownHook() noexcept {
    auto hook = qnEntryPointTable.ShutdownDI6VOZ;
    if (!IsBound(hook)) return;
    qnEntryPointTable.ShutdownDI6VOZ = Unbound<decltype(hook)>::kStub;  // at most once
    try {
        hook();
    } catch (...) {
    }
}

void qnResetEntryPoints() noexcept { qnEntryPointTable = EntryPointTable{}; }

}  // namespace qn::addin
