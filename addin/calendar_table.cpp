#include "addin/calendar_table.h"

#include "runtime/age_service.h"
#include "runtime/date_function_table.h"

namespace qn::addin {

// The same serial-date functions as the library's own table: one build links
// them once, so the two tables give identical answers by construction.
const qnCalendarCallbackTable qnWorksheetCalendarTable = {
    qnCheckedAdvanceDate,  qnAgeByMethod,          qnServiceByMethod,
    qnCheckedCWON,         qnCheckedDateOfAge,     qnCheckedDateOfService,
    qnCheckedDateOfAgeService, qnCheckedDateOfAgeServicePoints, qnCheckedDateOfPoints,
    qnCheckedDaysInMonth,  qnCheckedFirstOfMonth,  qnCheckedFirstOfNextMonth,
    qnCheckedNearestMonth, qnCheckedDaysInYear,    qnCheckedFirstOfYear,
    qnCheckedFirstOfNextYear, qnCheckedNearestYear,
};

}  // namespace qn::addin
