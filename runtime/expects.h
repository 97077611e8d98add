#pragma once
// Preconditions that a caller must meet and that no test of the result would
// show when broken (a wrong order, a view into freed room, a write past the
// room asked for). QN_EXPECTS checks them in Debug builds and in checked
// builds (QN_CHECKED, which the fuzz build turns on); a Release build
// compiles them away, so they may sit on the calculation path.
#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(QN_CHECKED)
#define QN_EXPECTS(condition)                                                                  \
    ((condition) ? static_cast<void>(0)                                                        \
                 : ::qn::runtime::expects_failed(#condition, __FILE__, __LINE__))
#else
#define QN_EXPECTS(condition) static_cast<void>(0)
#endif

namespace qn::runtime {

[[noreturn]] inline void expects_failed(const char* condition, const char* file, int line) noexcept {
    std::fprintf(stderr, "%s:%d: precondition failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace qn::runtime
