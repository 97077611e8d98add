// The date exports: each forwards its arguments unchanged to one slot of the
// current date table and returns that slot's answer. The current table is
// the library's own until a caller installs another with qnGetQNTable; the
// add-in installs its worksheet layer's table at start-up so that the C
// interface and the worksheet functions apply one set of date rules.
#include <atomic>

#include "include/quennex.h"
#include "platform/export.h"
#include "runtime/date_function_table.h"

namespace {

// Never null. Read and written without a lock: a call racing with a
// replacement uses either table, both of which stay alive.
std::atomic<const qnCalendarCallbackTable*> g_current{&qnBuiltInCalendarTable};

const qnCalendarCallbackTable& Current() { return *g_current.load(std::memory_order_acquire); }

}  // namespace

QN_EXPORT const qnCalendarCallbackTable* qnGetQNTable(const qnCalendarCallbackTable* table) {
    const qnCalendarCallbackTable* installed = table ? table : &qnBuiltInCalendarTable;
    g_current.store(installed, std::memory_order_release);
    return installed;
}

QN_EXPORT int32_t qn_AdvanceDate(int32_t date, int32_t years, int32_t months, int32_t days) {
    return Current().AdvanceDate(date, years, months, days);
}
QN_EXPORT double qn_Age(int32_t birth, int32_t asOf, int32_t ageMethod) {
    return Current().Age(birth, asOf, ageMethod);
}
QN_EXPORT double qn_Service(int32_t hire, int32_t asOf, int32_t serviceMethod) {
    return Current().Service(hire, asOf, serviceMethod);
}
QN_EXPORT int32_t qn_CWON(int32_t date) { return Current().CWON(date); }
QN_EXPORT int32_t qn_DateOfAge(int32_t birth, int32_t ageMethod, double targetAge) {
    return Current().DateOfAge(birth, ageMethod, targetAge);
}
QN_EXPORT int32_t qn_DateOfService(int32_t hire, int32_t serviceMethod, double targetService) {
    return Current().DateOfService(hire, serviceMethod, targetService);
}
QN_EXPORT int32_t qn_DateOfAgeService(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod,
                                      double targetAge, double targetService) {
    return Current().DateOfAgeService(birth, hire, ageMethod, serviceMethod, targetAge, targetService);
}
QN_EXPORT int32_t qn_DateOfAgeServicePoints(int32_t birth, int32_t hire, int32_t ageMethod,
                                            int32_t serviceMethod, double targetAge, double targetService,
                                            double targetPoints) {
    return Current().DateOfAgeServicePoints(birth, hire, ageMethod, serviceMethod, targetAge, targetService,
                                            targetPoints);
}
QN_EXPORT int32_t qn_DateOfPoints(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod,
                                  double targetPoints) {
    return Current().DateOfPoints(birth, hire, ageMethod, serviceMethod, targetPoints);
}
QN_EXPORT int32_t qn_DaysInMonth(int32_t date) { return Current().DaysInMonth(date); }
QN_EXPORT int32_t qn_FirstOfMonth(int32_t date) { return Current().FirstOfMonth(date); }
QN_EXPORT int32_t qn_FirstOfNextMonth(int32_t date) { return Current().FirstOfNextMonth(date); }
QN_EXPORT int32_t qn_NearestMonth(int32_t date) { return Current().NearestMonth(date); }
QN_EXPORT int32_t qn_DaysInYear(int32_t yearOrDate) { return Current().DaysInYear(yearOrDate); }
QN_EXPORT int32_t qn_FirstOfYear(int32_t yearOrDate) { return Current().FirstOfYear(yearOrDate); }
QN_EXPORT int32_t qn_FirstOfNextYear(int32_t yearOrDate) { return Current().FirstOfNextYear(yearOrDate); }
QN_EXPORT int32_t qn_NearestYear(int32_t date) { return Current().NearestYear(date); }
