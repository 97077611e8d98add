// The date exports: each forwards its arguments unchanged to one slot of the
// current date table and returns that slot's answer. The current table is
// the library's own until a caller installs another with qnGetQNTable; the
// add-in installs its worksheet layer's table at start-up so that the C
// interface and the worksheet functions apply one set of date rules.
#include <atomic>

#include "include/quennex.h"
#include "platform/entry/entry.h"
#include "platform/export.h"
#include "runtime/calc_constants.h"
#include "runtime/date_function_table.h"

namespace {

// Never null. Read and written without a lock: a call racing with a
// replacement uses either table, both of which stay alive.
std::atomic<const qnCalendarCallbackTable*> g_current{&qnBuiltInCalendarTable};

const qnCalendarCallbackTable& Current() { return *g_current.load(std::memory_order_acquire); }

}  // namespace

QN_C_EXPORT(qnGetQNTable, nullptr)(const qnCalendarCallbackTable* table) {
    const qnCalendarCallbackTable* installed = table ? table : &qnBuiltInCalendarTable;
    g_current.store(installed, std::memory_order_release);
    return installed;
}

QN_C_EXPORT(qn_AdvanceDate, 0)(int32_t date, int32_t years, int32_t months, int32_t days) {
    return Current().AdvanceDate(date, years, months, days);
}
QN_C_EXPORT(qn_Age, qnFailureValue)(int32_t birth, int32_t asOf, int32_t ageMethod) {
    return Current().Age(birth, asOf, ageMethod);
}
QN_C_EXPORT(qn_Service, qnFailureValue)(int32_t hire, int32_t asOf, int32_t serviceMethod) {
    return Current().Service(hire, asOf, serviceMethod);
}
QN_C_EXPORT(qn_CWON, 0)(int32_t date) { return Current().CWON(date); }
QN_C_EXPORT(qn_DateOfAge, 0)(int32_t birth, int32_t ageMethod, double targetAge) {
    return Current().DateOfAge(birth, ageMethod, targetAge);
}
QN_C_EXPORT(qn_DateOfService, 0)(int32_t hire, int32_t serviceMethod, double targetService) {
    return Current().DateOfService(hire, serviceMethod, targetService);
}
QN_C_EXPORT(qn_DateOfAgeService, 0)
(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod, double targetAge, double targetService) {
    return Current().DateOfAgeService(birth, hire, ageMethod, serviceMethod, targetAge, targetService);
}
QN_C_EXPORT(qn_DateOfAgeServicePoints, 0)
(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod, double targetAge, double targetService,
 double targetPoints) {
    return Current().DateOfAgeServicePoints(birth, hire, ageMethod, serviceMethod, targetAge, targetService,
                                            targetPoints);
}
QN_C_EXPORT(qn_DateOfPoints, 0)
(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod, double targetPoints) {
    return Current().DateOfPoints(birth, hire, ageMethod, serviceMethod, targetPoints);
}
QN_C_EXPORT(qn_DaysInMonth, 0)(int32_t date) { return Current().DaysInMonth(date); }
QN_C_EXPORT(qn_FirstOfMonth, 0)(int32_t date) { return Current().FirstOfMonth(date); }
QN_C_EXPORT(qn_FirstOfNextMonth, 0)(int32_t date) { return Current().FirstOfNextMonth(date); }
QN_C_EXPORT(qn_NearestMonth, 0)(int32_t date) { return Current().NearestMonth(date); }
QN_C_EXPORT(qn_DaysInYear, 0)(int32_t yearOrDate) { return Current().DaysInYear(yearOrDate); }
QN_C_EXPORT(qn_FirstOfYear, 0)(int32_t yearOrDate) { return Current().FirstOfYear(yearOrDate); }
QN_C_EXPORT(qn_FirstOfNextYear, 0)(int32_t yearOrDate) { return Current().FirstOfNextYear(yearOrDate); }
QN_C_EXPORT(qn_NearestYear, 0)(int32_t date) { return Current().NearestYear(date); }
