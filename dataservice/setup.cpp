#include "dataservice/setup.h"
// The C header's prototypes must match the definitions below.
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "dataservice/client_access.h"
#include "dataservice/connection.h"
#include "dataservice/service_sources.h"
#include "platform/entry/entry.h"
#include "platform/net/https.h"
#include "runtime/date_text.h"
#include "runtime/memory_pool.h"
#include "runtime/name_tables.h"
#include "runtime/text.h"
#include "tables/expression/expression_parser_pool.h"
#include "tables/pools.h"

namespace {

// The set-up's outcome. The lock makes a second caller wait for the first
// run instead of seeing a half-built library.
std::mutex gSetupLock;
std::atomic<bool> qnSetupRan{false};
std::atomic<bool> qnSetupFailed{false};
std::atomic<bool> gSetupDone{false};
std::atomic<void (*)(int)> gStepHook{nullptr};

constexpr std::int32_t kInterestSeriesBuckets = 1024;

struct Step {
    bool (*run)();
    const char16_t* message;  // null: the step leaves its own message
};

bool StepClientAccess() { return qnClientAccessInit(u"Excel"); }
bool StepServerCollection() {
    qnInstallServiceSources();
    return qnServerCollectionCreate(1024);
}
bool StepMortalityPool() { return qnMortalityPoolCreate(1024); }
bool StepArrayGroupPool() { return qnInitArrayGroupPool(512); }
bool StepInterestSeries() { return qnInterestSeriesPoolCreate(kInterestSeriesBuckets); }
bool StepNameHash() {
    qnBuildNameHashTable();
    return true;
}

const Step kSteps[] = {
    {&qnInitMemoryPool, u"Memory pool initialization failed."},
    {&qnInitUserSystemInfo, nullptr},
    {&StepClientAccess, nullptr},
    {&StepServerCollection, u"Server collection initialization failed."},
    {&StepMortalityPool, u"Mortality pool initialization failed."},
    {&StepArrayGroupPool, u"Array group pool initialization failed."},
    {&StepInterestSeries, u"Interest series initialization failed."},
    {&qnInitParserPool, u"Parser pool initialization failed."},
    {&qnInitDetailMemory, u"Memory detail initialization failed."},
    {&StepNameHash, nullptr},
};

// Messages for a step that ended by an exception and left none of its own.
constexpr const char16_t* kExceptionMessages[] = {
    nullptr,
    u"User system information initialization failed.",
    u"Client access could not be initialized",
};

// Runs the steps; on failure returns the message to hand out. Exceptions
// count as a failure of their step.
bool RunSteps(const char16_t** failure) {
    for (int i = 0; i < 10; ++i) {
        const Step& step = kSteps[i];
        bool ok = false;
        bool threw = false;
        try {
            if (auto hook = gStepHook.load()) hook(i + 1);
            ok = step.run();
        } catch (...) {
            threw = true;
        }
        if (ok) continue;
        if (step.message) {
            qnSetLastErrorMessage(step.message);
        } else if (threw && i < 3 && kExceptionMessages[i]) {
            qnSetLastErrorMessage(kExceptionMessages[i]);
        } else if (threw) {
            qnSetLastErrorMessage(u"Set-up failed.");
        }
        *failure = qnGetLastErrorMessage();
        return false;
    }
    return true;
}

// The frame of the data-layer exports and of qn_SetupDLL.
bool Setup(const char16_t** message) {
    std::lock_guard<std::mutex> guard(gSetupLock);
    if (qnSetupRan.load()) {
        if (!qnSetupFailed.load()) return true;
        if (message) *message = nullptr;
        return false;
    }
    qnSetupRan.store(true);
    const char16_t* failure = nullptr;
    if (!RunSteps(&failure)) {
        if (message) *message = failure;
        qnSetupFailed.store(true);
        return false;
    }
    gSetupDone.store(true);
    return true;
}

}  // namespace

bool qnSetupSucceeded() { return gSetupDone.load() && !qnSetupFailed.load(); }
bool qnSetupHasRun() { return qnSetupRan.load(); }
bool qnSetupHasFailed() { return qnSetupFailed.load(); }
bool qnEnsureSetup() { return Setup(nullptr); }

void qnSetupResetForTests() {
    std::lock_guard<std::mutex> guard(gSetupLock);
    qnSetupRan.store(false);
    qnSetupFailed.store(false);
    gSetupDone.store(false);
    qnSetLastErrorMessage(nullptr);
}

void qnSetSetupStepHook(void (*hook)(int step)) { gStepHook.store(hook); }

namespace {
// A set-up that could not run for want of memory names no reason.
constexpr auto kSetupNotRun = [](const char16_t** message) noexcept -> std::int16_t {
    if (message != nullptr) *message = nullptr;
    return 0;
};
}  // namespace

QN_C_EXPORT(qn_SetupDLL, kSetupNotRun)(const char16_t** message) {
    return Setup(message) ? 1 : 0;
}

QN_C_EXPORT(GetDI6VOZStatus, 0)() { return qnSetupFailed.load() ? 0 : 1; }

// Closes the connections to the data service that every thread keeps; the
// set-up and the pools stay, and the next request connects afresh.
QN_C_EXPORT(ShutdownDI6VOZ, ::qn::entry::kNoAnswer)() { qn::net::CloseKeptConnections(); }

QN_C_EXPORT(qnSyncWithServer, 0)(double* directoryTime) {
    try {
        if (!qnEnsureSetup()) return 0;
        qnClientAccess* access = qnClientAccessInstance();
        if (!access) return 0;
        std::unique_ptr<qnConnection> connection = qnAcquireConnection();
        if (!connection) return 0;
        if (!connection->ReadDirectory()) return 0;
        qnBuffer2& reply = connection->GetReply();
        qnInterestSeriesPoolSweep();
        qnMortalityPoolSweep();
        qnServerCollectionSweep();
        // Array groups change on the service too (yearly limits and wage
        // figures); without this sweep they would keep their old values.
        qnArrayGroupPoolSweep();
        if (!access->RefreshDirectory(reply)) return 0;
        if (directoryTime) *directoryTime = qnUnixMsToSerial(access->DirectoryTime());
        return 1;
    } catch (...) {
        return 0;
    }
}

QN_C_EXPORT(qn_GetDataVersion, 0)(double* directoryTime, double* dataVersion) {
    try {
        if (!qnEnsureSetup()) return 0;
        qnClientAccess* access = qnClientAccessInstance();
        if (directoryTime) *directoryTime = access ? qnUnixMsToSerial(access->DirectoryTime()) : 0.0;
        const std::int64_t version = qnGetDataVersionFromServer();
        if (dataVersion) *dataVersion = version == 0 ? 0.0 : qnUnixMsToSerial(version);
        return 1;
    } catch (...) {
        return 0;
    }
}

QN_C_EXPORT(qn_GetNamedDataInfo, 0)(const std::uint8_t** records, const std::int32_t** index) {
    try {
        if (!qnEnsureSetup()) return 0;
        qnClientAccess* access = qnClientAccessInstance();
        if (!access) return -1;
        const std::uint8_t* r = nullptr;
        const std::int32_t* i = nullptr;
        const std::int32_t count = access->GetDirectory(&r, &i);
        if (count > 0) {
            if (records) *records = r;
            if (index) *index = i;
        }
        return count;
    } catch (...) {
        return 0;
    }
}

QN_C_EXPORT(qn_SSearch, 0)(const char* text, const char* part) {
    try {
        if (!qnEnsureSetup()) return 0;
        return qnContainsText(qnToWide(text, qnCodePageAnsi), qnToWide(part, qnCodePageAnsi), 0) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
