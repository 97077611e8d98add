#pragma once
// qnLog.txt and the exit path shared by close, remove and detach.
#include <filesystem>

namespace qn::addin {

// Paths the add-in keeps in buffers of this many characters: a longer one is
// refused (treated as no path), never cut into a wrong one.
constexpr std::size_t kMaxPathChars = 256;

// <local application data>/Quennel/logs/qnLog.txt, set by the open hook
// (empty before, or when the path would be too long).
const std::filesystem::path& qnLogPath() noexcept;
void qnSetLogPath(std::filesystem::path path);

// Starts qnLog.txt afresh with its header lines.
void qnStartLog(int excelVersion);

// Stops the dispatcher, cancels the clean-up timer, writes the exit line and
// runs the core's shutdown hook (once). Never throws.
void qnLogExit() noexcept;

// The clean-up schedule belongs to the utility functions; the exit path
// only asks it to withdraw a pending run. The utility functions install
// their canceller when the library loads; without one nothing is pending.
using CleanupCanceller = void (*)();
void qnInstallCleanupCanceller(CleanupCanceller cancel) noexcept;
// Withdraws the pending clean-up run, if any (the exit path calls it inside
// a catch-all).
void qnCancelCleanupTimer();

}  // namespace qn::addin
