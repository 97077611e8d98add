#pragma once
// The one process-wide recursive lock every worksheet entry holds for its
// whole call. The start-up dispatcher only tries it, so the core is never
// bound or flushed beside a calculation.
#include <mutex>

namespace qn::addin {

std::recursive_mutex& qnWorksheetLock() noexcept;

}  // namespace qn::addin
