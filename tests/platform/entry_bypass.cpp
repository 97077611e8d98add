// A library whose exports are jumps like the add-in's, three of them to the
// wrong place, for the tests entries_refuse_* (scripts/check_entries.py):
// each must be named, the one proper entry never.
#include "platform/entry/entry.h"

extern "C" {
int qn_bypass_good(int);
int qn_bypass_body(int);
int qn_bypass_swapped(int);
int qn_bypass_writable(int);
}

// The proper entry.
QN_C_EXPORT(qn_bypass_good, 0)(int n) { return n + 1; }

namespace {

// Straight to a body, past the entry.
int Body(int n) { return n + 2; }
constexpr int (*kBodySlot)(int) = &Body;

// Through the address of another export's entry.
using GoodEntry = ::qn::entry::Entry<&qn_export_body_qn_bypass_good, qn_export_failure_qn_bypass_good>;

}  // namespace

// Its own entry, but read from an address that stays writable.
static int qn_export_body_qn_bypass_writable(int n) { return n + 3; }
struct qn_export_failure_qn_bypass_writable {
    static constexpr int kAnswer = 0;
};
int (*g_writableSlot)(int) =
    &::qn::entry::Entry<&qn_export_body_qn_bypass_writable, qn_export_failure_qn_bypass_writable>::Call;

[[gnu::used]] static void qn_bypass_jumps() {
    __asm__ volatile(QN_ENTRY_TRAMPOLINE("qn_bypass_body", "%0") QN_ENTRY_TRAMPOLINE("qn_bypass_swapped", "%1")
                         QN_ENTRY_TRAMPOLINE("qn_bypass_writable", "%2")
                     :
                     : "m"(kBodySlot), "m"(GoodEntry::kCall), "m"(g_writableSlot));
}
