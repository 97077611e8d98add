// Compiled, not run, by the tests entry_failure_* (tests/platform/
// CMakeLists.txt): an export whose failure answer its return type cannot
// hold must not build. QN_CASE picks the export; case 0 is one that holds
// its answer and must build.
#include <cstdint>

#include "platform/entry/entry.h"

extern "C" {
bool qn_refusal_flag(int);
std::int16_t qn_refusal_code(int);
std::int32_t qn_refusal_count(int);
void qn_refusal_nothing(int);
}

#if QN_CASE == 0
QN_C_EXPORT(qn_refusal_flag, false)(int n) { return n > 0; }
QN_C_EXPORT(qn_refusal_code, -3)(int n) { return static_cast<std::int16_t>(n); }
QN_C_EXPORT(qn_refusal_count, 0)(int n) { return n; }
QN_C_EXPORT(qn_refusal_nothing, ::qn::entry::kNoAnswer)(int) {}
#elif QN_CASE == 1
QN_C_EXPORT(qn_refusal_flag, 2)(int n) { return n > 0; }
#elif QN_CASE == 2
QN_C_EXPORT(qn_refusal_code, 100000)(int n) { return static_cast<std::int16_t>(n); }
#elif QN_CASE == 3
QN_C_EXPORT(qn_refusal_count, -2147483587.0)(int n) { return n; }
#elif QN_CASE == 4
QN_C_EXPORT(qn_refusal_nothing, 0)(int) {}
#endif
