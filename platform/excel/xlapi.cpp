#include "platform/excel/xlapi.h"

#include <atomic>
#include <cstdarg>

#include "platform/entry/entry.h"
#include "platform/export.h"

namespace {

// The host's callback of each interface; null while no host is attached.
template <class I>
std::atomic<qn::excel::BasicProc<I>> g_proc{nullptr};

template <class I>
int CallHost(int xlfn, qn::excel::BasicOper<I>* result, int count, qn::excel::BasicOper<I>* opers[]) {
    const qn::excel::BasicProc<I> proc = g_proc<I>.load();
    if (!proc) return xlretFailed;
    if (count < 0 || count > I::kMaxOpers || (count > 0 && !opers)) return xlretInvCount;
    return proc(xlfn, count, opers, result);
}

// The operand pointers of a variadic call, gathered into a list.
template <class I>
int CallHostWithList(int xlfn, qn::excel::BasicOper<I>* result, int count, va_list args) {
    if (count < 0 || count > I::kMaxOpers) return xlretInvCount;
    qn::excel::BasicOper<I>* opers[I::kMaxOpers];
    for (int i = 0; i < count; ++i) opers[i] = va_arg(args, qn::excel::BasicOper<I>*);
    return CallHost<I>(xlfn, result, count, opers);
}

}  // namespace

namespace {
void Store12(EXCEL12PROC proc) noexcept { g_proc<qn::excel::Interface12>.store(proc); }
void Store4(EXCEL4PROC proc) noexcept { g_proc<qn::excel::Interface4>.store(proc); }
}  // namespace

// The host hands over its callbacks right after loading the add-in; null
// detaches. Storing one takes no memory: without the thread's storage it is
// stored all the same.
QN_C_EXPORT(SetExcel12EntryPt, Store12)(EXCEL12PROC proc) { Store12(proc); }
QN_C_EXPORT(QnSetExcel4EntryPt, Store4)(EXCEL4PROC proc) { Store4(proc); }

namespace qn::excel {
bool HostAttached() { return g_proc<Interface12>.load() != nullptr; }
}  // namespace qn::excel

int Excel12v(int xlfn, LPXLOPER12 result, int count, LPXLOPER12 opers[]) {
    return CallHost<qn::excel::Interface12>(xlfn, result, count, opers);
}

int Excel4v(int xlfn, LPXLOPER result, int count, LPXLOPER opers[]) {
    return CallHost<qn::excel::Interface4>(xlfn, result, count, opers);
}

int Excel12(int xlfn, LPXLOPER12 result, int count, ...) {
    va_list args;
    va_start(args, count);
    const int rc = CallHostWithList<qn::excel::Interface12>(xlfn, result, count, args);
    va_end(args);
    return rc;
}

int Excel4(int xlfn, LPXLOPER result, int count, ...) {
    va_list args;
    va_start(args, count);
    const int rc = CallHostWithList<qn::excel::Interface4>(xlfn, result, count, args);
    va_end(args);
    return rc;
}
