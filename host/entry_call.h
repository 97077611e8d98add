#pragma once
// Calling a registered worksheet entry: its arguments marshalled by the type
// letters it registered, the call made through libffi, the result read back.
#include <vector>

#include "host/host.h"
#include "host/host_impl.h"
#include "host/registry.h"

namespace qn::host::detail {

CallResult CallEntry(Host::Impl& host, Entry& entry, const std::vector<Value>& args);

}  // namespace qn::host::detail
