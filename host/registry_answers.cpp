// xlfRegister and xlfUnregister: the add-in's registrations.
#include <dlfcn.h>

#include <memory>

#include "host/answers.h"
#include "host/value_text.h"
#include "platform/excel/xlapi.h"
#include "platform/excel/xltext.h"

namespace qn::host::detail {

namespace {
// The operands of xlfRegister in their documented order.
Registration ReadRegistration(const HostCall& call) {
    Registration reg;
    reg.module = TextOf(call.Arg(0));
    reg.procedure = TextOf(call.Arg(1));
    reg.typeText = TextOf(call.Arg(2));
    reg.functionText = TextOf(call.Arg(3));
    reg.argumentText = TextOf(call.Arg(4));
    reg.macroType = call.Arg(5).kind == Value::Kind::Num ? static_cast<int>(call.Arg(5).num) : 1;
    reg.category = TextOf(call.Arg(6));
    reg.shortcut = TextOf(call.Arg(7));
    reg.helpTopic = TextOf(call.Arg(8));
    reg.description = TextOf(call.Arg(9));
    for (std::size_t i = 10; i < call.args.size(); ++i) reg.argumentHelps.push_back(TextOf(call.args[i]));
    reg.olderInterface = call.olderInterface;
    return reg;
}
}  // namespace

double RegisterEntry(Host::Impl& host, Registration reg) {
    auto entry = std::make_shared<Entry>();
    entry->reg = std::move(reg);
    std::lock_guard<std::mutex> lock(host.mutex);
    const std::string procedure = qn::excel::Utf16ToUtf8(entry->reg.procedure);
    entry->fn = host.handle && !procedure.empty() ? dlsym(host.handle, procedure.c_str()) : nullptr;
    if (!entry->fn || entry->reg.typeText.empty()) return 0;
    entry->sig = ParseTypeText(entry->reg.typeText);
    return host.registry.Add(std::move(entry));
}

int AnswerRegister(Host::Impl& host, const HostCall& call, Value& result) {
    const double id = RegisterEntry(host, ReadRegistration(call));
    // Excel answers #VALUE! for a procedure it cannot find.
    result = id != 0 ? Value::Number(id) : Value::Error(xlerrValue);
    return xlretSuccess;
}

// By the id xlfRegister answered, or by the function's name.
int AnswerUnregister(Host::Impl& host, const HostCall& call, Value& result) {
    const Value& key = call.Arg(0);
    std::lock_guard<std::mutex> lock(host.mutex);
    const bool removed =
        key.kind == Value::Kind::Num ? host.registry.RemoveId(key.num) : host.registry.RemoveName(TextOf(key));
    result = Value::Boolean(removed);
    return xlretSuccess;
}

}  // namespace qn::host::detail
