// What the add-in asks of Excel itself: its name and version, the caller,
// the time, timed macros and alerts.
#include <string>

#include "host/answers.h"
#include "host/caller.h"
#include "host/value_text.h"
#include "host/workbook.h"
#include "platform/excel/xlapi.h"

namespace qn::host::detail {

using Kind = Value::Kind;

int AnswerGetName(Host::Impl& host, const HostCall&, Value& result) {
    std::lock_guard<std::mutex> lock(host.mutex);
    result = Value::Text(std::string_view(host.path));
    return xlretSuccess;
}

// GET.WORKSPACE(1) names the environment, GET.WORKSPACE(2) the version.
int AnswerGetWorkspace(Host::Impl& host, const HostCall& call, Value& result) {
    const Value& type = call.Arg(0);
    if (type.kind == Kind::Num && type.num == 2) {
        std::lock_guard<std::mutex> lock(host.mutex);
        result = Value::Text(std::string_view(std::to_string(host.excelVersion) + ".0"));
    } else if (type.kind == Kind::Num && type.num == 1) {
        result = Value::Text(std::string_view("Linux"));
    } else {
        result = Value::Error(xlerrValue);
    }
    return xlretSuccess;
}

int AnswerCaller(Host::Impl&, const HostCall&, Value& result) {
    const CallerCells& c = ThisThreadCaller();
    result = c.inCells ? Value::Reference(c.rowFirst, c.colFirst, c.rowLast, c.colLast) : Value::Error(xlerrRef);
    return xlretSuccess;
}

int AnswerNow(Host::Impl&, const HostCall&, Value& result) {
    result = Value::Number(SerialNow());
    return xlretSuccess;
}

namespace {
// Cancels the macro scheduled at `time`; Excel reports a cancellation of
// nothing as an error value.
Value CancelOnTime(std::vector<OnTimeEntry>& list, double time, const std::u16string& macro) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->time == time && SameName(it->macro, macro)) {
            list.erase(it);
            return Value::Boolean(true);
        }
    }
    return Value::Error(xlerrValue);
}
}  // namespace

// ON.TIME(time, macro, latest, insert): schedules, or with insert FALSE
// cancels.
int AnswerOnTime(Host::Impl& host, const HostCall& call, Value& result) {
    const Value& time = call.Arg(0);
    const std::u16string macro = TextOf(call.Arg(1));
    const Value& latest = call.Arg(2);
    const Value& insert = call.Arg(3);
    if (time.kind != Kind::Num || macro.empty()) {
        result = Value::Error(xlerrValue);
        return xlretSuccess;
    }
    std::lock_guard<std::mutex> lock(host.mutex);
    if (insert.kind == Kind::Bool && !insert.boolean) {
        result = CancelOnTime(host.onTime, time.num, macro);
        return xlretSuccess;
    }
    host.onTime.push_back(OnTimeEntry{time.num, macro, latest.kind == Kind::Num ? latest.num : 0});
    result = Value::Boolean(true);
    return xlretSuccess;
}

// An OK/Cancel alert (type 1) answers as the host was told to.
int AnswerAlert(Host::Impl& host, const HostCall& call, Value& result) {
    Alert a;
    a.text = TextOf(call.Arg(0));
    a.type = call.Arg(1).kind == Kind::Num ? static_cast<int>(call.Arg(1).num) : 2;
    std::lock_guard<std::mutex> lock(host.mutex);
    host.alerts.push_back(a);
    result = Value::Boolean(a.type == 1 ? host.alertAnswer : true);
    return xlretSuccess;
}

}  // namespace qn::host::detail
