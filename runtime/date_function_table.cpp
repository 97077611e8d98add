#include "runtime/date_function_table.h"

#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "runtime/serial_date.h"
#include "runtime/serial_date_core.h"

namespace {

constexpr std::int32_t kNoDate = -1;

constexpr std::int32_t DateOrNone(std::int64_t serial) {
    return serial >= 1 && serial <= qnMaxSerial ? static_cast<std::int32_t>(serial) : kNoDate;
}

// A date of a date: the argument and the answer held to the rule.
template <std::int32_t (*Routine)(std::int32_t)>
std::int32_t DateOfDate(std::int32_t date) {
    return qnIsDate(date) ? DateOrNone(Routine(date)) : kNoDate;
}

// A count of a date: the argument held to the rule.
template <std::int32_t (*Routine)(std::int32_t)>
std::int32_t CountOfDate(std::int32_t date) {
    return qnIsDate(date) ? Routine(date) : kNoDate;
}

}  // namespace

std::int32_t qnCheckedAdvanceDate(std::int32_t date, std::int32_t years, std::int32_t months, std::int32_t days) {
    if (!qnIsDate(date)) return kNoDate;
    return DateOrNone(qn::runtime::detail::addYearsMonthsDays(date, years, months, days));
}

std::int32_t qnCheckedCWON(std::int32_t date) { return DateOfDate<qnCWON>(date); }
std::int32_t qnCheckedDaysInMonth(std::int32_t date) { return CountOfDate<qnDaysInMonth>(date); }
std::int32_t qnCheckedFirstOfMonth(std::int32_t date) { return DateOfDate<qnFirstOfMonth>(date); }
std::int32_t qnCheckedFirstOfNextMonth(std::int32_t date) { return DateOfDate<qnFirstOfNextMonth>(date); }
std::int32_t qnCheckedNearestMonth(std::int32_t date) { return DateOfDate<qnNearestMonth>(date); }
std::int32_t qnCheckedDaysInYear(std::int32_t yearOrDate) { return CountOfDate<qnDaysInYear>(yearOrDate); }
std::int32_t qnCheckedFirstOfYear(std::int32_t yearOrDate) { return DateOfDate<qnFirstOfYear>(yearOrDate); }
std::int32_t qnCheckedFirstOfNextYear(std::int32_t yearOrDate) { return DateOfDate<qnFirstOfNextYear>(yearOrDate); }
std::int32_t qnCheckedNearestYear(std::int32_t date) { return DateOfDate<qnNearestYear>(date); }

std::int32_t qnCheckedDateOfAge(std::int32_t birth, std::int32_t ageMethod, double targetAge) {
    if (!qnIsDate(birth)) return kNoDate;
    return qnReachedInTime(qnDateOfAge(birth, ageMethod, targetAge));
}

std::int32_t qnCheckedDateOfService(std::int32_t hire, std::int32_t serviceMethod, double targetService) {
    if (!qnIsDate(hire)) return kNoDate;
    return qnReachedInTime(qnDateOfService(hire, serviceMethod, targetService));
}

std::int32_t qnCheckedDateOfAgeService(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                       std::int32_t serviceMethod, double targetAge, double targetService) {
    if (!qnIsDate(birth) || !qnIsDate(hire)) return kNoDate;
    return qnReachedInTime(qnDateOfAgeService(birth, hire, ageMethod, serviceMethod, targetAge, targetService));
}

std::int32_t qnCheckedDateOfAgeServicePoints(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                             std::int32_t serviceMethod, double targetAge, double targetService,
                                             double targetPoints) {
    if (!qnIsDate(birth) || !qnIsDate(hire)) return kNoDate;
    return qnReachedInTime(qnDateOfAgeServicePoints(birth, hire, ageMethod, serviceMethod, targetAge,
                                                    targetService, targetPoints));
}

std::int32_t qnCheckedDateOfPoints(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                   std::int32_t serviceMethod, double targetPoints) {
    if (!qnIsDate(birth) || !qnIsDate(hire)) return kNoDate;
    return qnReachedInTime(qnDateOfPoints(birth, hire, ageMethod, serviceMethod, targetPoints));
}

const qnCalendarCallbackTable qnBuiltInCalendarTable = {
    qnCheckedAdvanceDate,
    qnAgeByMethod,
    qnServiceByMethod,
    qnCheckedCWON,
    qnCheckedDateOfAge,
    qnCheckedDateOfService,
    qnCheckedDateOfAgeService,
    qnCheckedDateOfAgeServicePoints,
    qnCheckedDateOfPoints,
    qnCheckedDaysInMonth,
    qnCheckedFirstOfMonth,
    qnCheckedFirstOfNextMonth,
    qnCheckedNearestMonth,
    qnCheckedDaysInYear,
    qnCheckedFirstOfYear,
    qnCheckedFirstOfNextYear,
    qnCheckedNearestYear,
};
