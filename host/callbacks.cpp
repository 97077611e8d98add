#include "host/callbacks.h"

#include <atomic>
#include <type_traits>
#include <vector>

#include "host/answers.h"
#include "host/operands.h"

namespace qn::host::detail {

namespace {

using qn::excel::Interface12;
using qn::excel::Interface4;

std::atomic<Host::Impl*> g_host{nullptr};
std::atomic<std::int64_t> g_lent{0};

constexpr struct {
    int xlfn;
    Answer answer;
} kAnswers[] = {
    {xlfRegister, AnswerRegister},    {xlfUnregister, AnswerUnregister}, {xlGetName, AnswerGetName},
    {xlfGetWorkspace, AnswerGetWorkspace}, {xlfCaller, AnswerCaller},    {xlfNow, AnswerNow},
    {xlSheetNm, AnswerSheetName},     {xlCoerce, AnswerCoerce},          {xlfGetCell, AnswerGetCell},
    {xlfCell, AnswerCell},            {xlfGetNote, AnswerGetNote},       {xlcNote, AnswerNote},
    {xlcOnTime, AnswerOnTime},        {xlcAlert, AnswerAlert},
};

int Dispatch(Host::Impl& host, int xlfn, const HostCall& call, Value& result) {
    for (const auto& a : kAnswers)
        if (a.xlfn == xlfn) return a.answer(host, call, result);
    return xlretInvXlfn;
}

// xlFree gives back answers the host lent; other operands are left alone.
template <class I>
void FreeLent(int count, Oper<I>** opers) {
    for (int i = 0; i < count; ++i) {
        if (opers[i] && (opers[i]->xltype & xlbitXLFree)) {
            FreeOperand(*opers[i]);
            g_lent.fetch_sub(1);
        }
    }
}

template <class I>
void Lend(const Value& answer, Oper<I>& result) {
    FillOperand(answer, result);
    if (HoldsMemory(result.xltype)) {
        result.xltype |= xlbitXLFree;
        g_lent.fetch_add(1);
    }
}

template <class I>
int Callback(int xlfn, int count, Oper<I>** opers, Oper<I>* result) {
    Host::Impl* host = g_host.load();
    if (!host) return xlretFailed;
    if (count < 0 || (count > 0 && !opers)) return xlretInvCount;
    try {
        if (xlfn == xlFree) {
            FreeLent(count, opers);
            return xlretSuccess;
        }
        std::vector<Value> args;
        args.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) args.push_back(opers[i] ? ReadOperand(*opers[i]) : Value::MissingArg());
        Value answer;
        // A registration records which interface made it.
        const int rc = Dispatch(*host, xlfn, HostCall{args, std::is_same_v<I, Interface4>}, answer);
        if (rc == xlretSuccess && result) Lend(answer, *result);
        return rc;
    } catch (...) {
        return xlretFailed;
    }
}

}  // namespace

const Value& HostCall::Arg(std::size_t i) const {
    static const Value missing = Value::MissingArg();
    return i < args.size() ? args[i] : missing;
}

bool ClaimCallbacks(Host::Impl* host) {
    Host::Impl* expected = nullptr;
    return g_host.compare_exchange_strong(expected, host);
}

void ReleaseCallbacks(Host::Impl* host) { g_host.compare_exchange_strong(host, nullptr); }

template <class I>
qn::excel::BasicProc<I> CallbackOf() {
    return &Callback<I>;
}
template qn::excel::BasicProc<Interface12> CallbackOf<Interface12>();
template qn::excel::BasicProc<Interface4> CallbackOf<Interface4>();

std::int64_t LentAnswers() { return g_lent.load(); }

}  // namespace qn::host::detail
