#pragma once
// startup.log: one UTC-stamped line per start-up event, in
// <local application data>/Quennel/logs. Other parts of the add-in use it
// for one-off warnings. Callers hold the worksheet lock, so lines never
// interleave.
#include <string>

namespace qn::addin {

// Writes "<y>-<m>-<d> <h>:<m>:<s> UTC | <message>"; never throws. A file
// above 256 KiB is emptied first.
void qnStartupLog(const char* message) noexcept;

// Sets the stage text and writes "Core initialization stage: <step>" (null:
// "unknown initialization step").
void qnLogStartupStage(const char* step) noexcept;

// The step of the start-up now under way.
std::string qnStartupStage();
void qnSetStartupStage(const char* step);

// Once per thread: the retired projection parameter warning.
void qnWarnRetiredProjectionParams() noexcept;

}  // namespace qn::addin
