#include "addin/startup_log.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/entry/kept_until_unload.h"
#include "platform/entry/thread_storage.h"
#include "platform/win/clock.h"
#include "platform/win/known_folder.h"

namespace qn::addin {

namespace {

constexpr std::uintmax_t kMaxLogBytes = 262144;

// Kept through an exit, under calls that may still set or read it.
std::mutex g_stageMutex;
qn::entry::KeptUntilUnload<std::string> g_stage;

bool TooLong(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return !ec && size > kMaxLogBytes;
}

void WriteLine(const char* message) {
    auto base = qn::win::LocalAppDataFolder();
    if (!base) return;
    const auto folder = *base / "Quennel" / "logs";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return;
    const auto file = folder / "startup.log";
    std::FILE* out = std::fopen(file.c_str(), TooLong(file) ? "w" : "a");
    if (!out) return;
    qn::win::SYSTEMTIME t{};
    qn::win::GetSystemTime(&t);
    std::fprintf(out, "%d-%d-%d %d:%d:%d UTC | %s\n", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                 message ? message : "");
    std::fclose(out);
}

}  // namespace

void qnStartupLog(const char* message) noexcept {
    try {
        WriteLine(message);
    } catch (...) {
        // The event is lost; the caller is not told.
    }
}

std::string qnStartupStage() {
    std::lock_guard<std::mutex> lock(g_stageMutex);
    return *g_stage;
}

void qnSetStartupStage(const char* step) {
    std::lock_guard<std::mutex> lock(g_stageMutex);
    *g_stage = step ? step : "unknown initialization step";
}

void qnLogStartupStage(const char* step) noexcept {
    try {
        qnSetStartupStage(step);
        qnStartupLog(("Core initialization stage: " + qnStartupStage()).c_str());
    } catch (...) {
    }
}

namespace {
// Whether the calling thread has warned; a thread without storage for the
// mark warns each time.
qn::entry::PerThread<bool> g_warned;
}  // namespace

void qnWarnRetiredProjectionParams() noexcept {
    bool* warned = g_warned.Find();
    if (warned != nullptr && *warned) return;
    qnStartupLog(
        "Unsupported mortality projection parameter: Year=, LongTermRate=, BlendToYear= and ZeroAfterYear= are "
        "retired. Use Scale(2026) or Scale(2026+). See Quennel/help/helpMortalityTables.htm.");
    if (warned != nullptr) *warned = true;
}

}  // namespace qn::addin
