#include "runtime/date_function_table.h"

#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "runtime/serial_date.h"

const qnCalendarCallbackTable qnBuiltInCalendarTable = {
    qnAddYearsMonthsDays,
    qnAgeByMethod,
    qnServiceByMethod,
    qnCWON,
    qnDateOfAge,
    qnDateOfService,
    qnDateOfAgeService,
    qnDateOfAgeServicePoints,
    qnDateOfPoints,
    qnDaysInMonth,
    qnFirstOfMonth,
    qnFirstOfNextMonth,
    qnNearestMonth,
    qnDaysInYear,
    qnFirstOfYear,
    qnFirstOfNextYear,
    qnNearestYear,
};
