#include "platform/excel/xlapi.h"

#include <atomic>
#include <cstdarg>

#include "platform/export.h"

namespace {
std::atomic<EXCEL12PROC> g_excel12{nullptr};
std::atomic<EXCEL4PROC> g_excel4{nullptr};
}  // namespace

// The host hands over its callbacks right after loading the add-in; null
// detaches.
QN_EXPORT void SetExcel12EntryPt(EXCEL12PROC proc) { g_excel12.store(proc); }
QN_EXPORT void QnSetExcel4EntryPt(EXCEL4PROC proc) { g_excel4.store(proc); }

namespace qn::excel {
bool HostAttached() { return g_excel12.load() != nullptr; }
}  // namespace qn::excel

int Excel12v(int xlfn, LPXLOPER12 result, int count, LPXLOPER12 opers[]) {
    EXCEL12PROC proc = g_excel12.load();
    if (!proc) return xlretFailed;
    if (count < 0 || count > xlMaxOpers12 || (count > 0 && !opers)) return xlretInvCount;
    return proc(xlfn, count, opers, result);
}

int Excel4v(int xlfn, LPXLOPER result, int count, LPXLOPER opers[]) {
    EXCEL4PROC proc = g_excel4.load();
    if (!proc) return xlretFailed;
    if (count < 0 || count > xlMaxOpers4 || (count > 0 && !opers)) return xlretInvCount;
    return proc(xlfn, count, opers, result);
}

int Excel12(int xlfn, LPXLOPER12 result, int count, ...) {
    if (count < 0 || count > xlMaxOpers12) return xlretInvCount;
    LPXLOPER12 opers[xlMaxOpers12];
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) opers[i] = va_arg(args, LPXLOPER12);
    va_end(args);
    return Excel12v(xlfn, result, count, opers);
}

int Excel4(int xlfn, LPXLOPER result, int count, ...) {
    if (count < 0 || count > xlMaxOpers4) return xlretInvCount;
    LPXLOPER opers[xlMaxOpers4];
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) opers[i] = va_arg(args, LPXLOPER);
    va_end(args);
    return Excel4v(xlfn, result, count, opers);
}
