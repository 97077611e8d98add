#pragma once
// The one-time set-up of the calculation library (memory pool, log-in,
// pools) and the exports of the data layer. The set-up runs once per
// process; a failed set-up is never tried again.
#include <cstdint>

#include "platform/export.h"

QN_EXPORT std::int16_t qn_SetupDLL(const char16_t** message);
QN_EXPORT std::int32_t GetDI6VOZStatus();
QN_EXPORT void ShutdownDI6VOZ();
QN_EXPORT std::int32_t qnSyncWithServer(double* directoryTime);
QN_EXPORT std::int32_t qn_GetDataVersion(double* directoryTime, double* dataVersion);
QN_EXPORT std::int32_t qn_GetNamedDataInfo(const std::uint8_t** records, const std::int32_t** index);
QN_EXPORT std::int32_t qn_SSearch(const char* text, const char* part);

// True only once a set-up has run to its end without failing. The
// calculation exports test this before touching any pool: before the set-up
// and after a failed one they answer their failure value.
bool qnSetupSucceeded();
bool qnSetupHasRun();
bool qnSetupHasFailed();
// Runs the set-up when it has not run (the frame of the data-layer
// exports); true when it has succeeded.
bool qnEnsureSetup();

// Tests only: forget the outcome of the set-up, and a hook called before
// each step (1..10) that may throw to show how a failing step is handled.
void qnSetupResetForTests();
void qnSetSetupStepHook(void (*hook)(int step));
