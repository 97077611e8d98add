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

// The clean-up timer of the utility functions: the Excel date-time of the
// pending ON.TIME macro (positive: "DetachAddinCleanup", negative:
// "TurboCalc" at minus the time, 0: none).
void qnSetCleanupTime(double time) noexcept;
double qnCleanupTime() noexcept;
void qnCancelCleanupTimer();

}  // namespace qn::addin
