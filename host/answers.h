#pragma once
// The host's answers to the C API functions the add-in calls through its
// callback, one function each.
#include <cstddef>
#include <vector>

#include "host/host.h"
#include "host/host_impl.h"

namespace qn::host::detail {

// One call of the add-in into the host: its operands read as values, and the
// interface it came through.
struct HostCall {
    const std::vector<Value>& args;
    bool olderInterface = false;
    // The operand at i; missing past the end.
    const Value& Arg(std::size_t i) const;
};

// Each answers with a C API return code and, on success, its result.
using Answer = int (*)(Host::Impl& host, const HostCall& call, Value& result);

// registry_answers.cpp
// Adds a registration of a procedure of the loaded add-in; its id, or 0
// when the library does not export the procedure or the type text is empty.
double RegisterEntry(Host::Impl& host, Registration reg);
int AnswerRegister(Host::Impl& host, const HostCall& call, Value& result);
int AnswerUnregister(Host::Impl& host, const HostCall& call, Value& result);
// workspace_answers.cpp
int AnswerGetName(Host::Impl& host, const HostCall& call, Value& result);
int AnswerGetWorkspace(Host::Impl& host, const HostCall& call, Value& result);
int AnswerCaller(Host::Impl& host, const HostCall& call, Value& result);
int AnswerNow(Host::Impl& host, const HostCall& call, Value& result);
int AnswerOnTime(Host::Impl& host, const HostCall& call, Value& result);
int AnswerAlert(Host::Impl& host, const HostCall& call, Value& result);
// cell_answers.cpp
int AnswerSheetName(Host::Impl& host, const HostCall& call, Value& result);
int AnswerCoerce(Host::Impl& host, const HostCall& call, Value& result);
int AnswerGetCell(Host::Impl& host, const HostCall& call, Value& result);
int AnswerCell(Host::Impl& host, const HostCall& call, Value& result);
int AnswerGetNote(Host::Impl& host, const HostCall& call, Value& result);
int AnswerNote(Host::Impl& host, const HostCall& call, Value& result);

}  // namespace qn::host::detail
