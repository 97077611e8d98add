#pragma once
// The callbacks the add-in's Excel4 / Excel12 reach: the C API carries no
// context, so one host at a time owns them.
#include <cstdint>

#include "host/host.h"
#include "platform/excel/xlapi.h"

namespace qn::host::detail {

// Makes `host` the one the callbacks answer for; false while another is.
bool ClaimCallbacks(Host::Impl* host);
// Gives them up (only the host that holds them can).
void ReleaseCallbacks(Host::Impl* host);

// The callback of interface I, as the add-in's entry point takes it.
template <class I>
qn::excel::BasicProc<I> CallbackOf();

// Host memory lent to the add-in as answers and not yet given back by xlFree.
std::int64_t LentAnswers();

}  // namespace qn::host::detail
