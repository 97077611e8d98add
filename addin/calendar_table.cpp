#include "addin/calendar_table.h"

#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "runtime/serial_date.h"

namespace qn::addin {

// The same serial-date functions as the library's own table: one build links
// them once, so the two tables give identical answers by construction.
const qnCalendarCallbackTable qnWorksheetCalendarTable = {
    qnAddYearsMonthsDays, qnAgeByMethod,      qnServiceByMethod, qnCWON,
    qnDateOfAge,          qnDateOfService,    qnDateOfAgeService, qnDateOfAgeServicePoints,
    qnDateOfPoints,       qnDaysInMonth,      qnFirstOfMonth,    qnFirstOfNextMonth,
    qnNearestMonth,       qnDaysInYear,       qnFirstOfYear,     qnFirstOfNextYear,
    qnNearestYear,
};

}  // namespace qn::addin
