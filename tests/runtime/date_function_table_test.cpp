#include "runtime/date_function_table.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "runtime/serial_date.h"

namespace {

// Callers outside the library fill tables of their own, so each slot must
// sit at its fixed position.
TEST(DateFunctionTable, SlotOrderIsFixed) {
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, AdvanceDate), 0 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, Age), 1 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, Service), 2 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, CWON), 3 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DateOfAge), 4 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DateOfService), 5 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DateOfAgeService), 6 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DateOfAgeServicePoints), 7 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DateOfPoints), 8 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DaysInMonth), 9 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, FirstOfMonth), 10 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, FirstOfNextMonth), 11 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, NearestMonth), 12 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, DaysInYear), 13 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, FirstOfYear), 14 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, FirstOfNextYear), 15 * sizeof(void*));
    EXPECT_EQ(offsetof(qnCalendarCallbackTable, NearestYear), 16 * sizeof(void*));
}

TEST(DateFunctionTable, BuiltInSlotsHoldTheLibraryFunctions) {
    const qnCalendarCallbackTable& t = qnBuiltInCalendarTable;
    EXPECT_EQ(t.AdvanceDate, &qnAddYearsMonthsDays);
    EXPECT_EQ(t.Age, &qnAgeByMethod);
    EXPECT_EQ(t.Service, &qnServiceByMethod);
    EXPECT_EQ(t.CWON, &qnCWON);
    EXPECT_EQ(t.DateOfAge, &qnDateOfAge);
    EXPECT_EQ(t.DateOfService, &qnDateOfService);
    EXPECT_EQ(t.DateOfAgeService, &qnDateOfAgeService);
    EXPECT_EQ(t.DateOfAgeServicePoints, &qnDateOfAgeServicePoints);
    EXPECT_EQ(t.DateOfPoints, &qnDateOfPoints);
    EXPECT_EQ(t.DaysInMonth, &qnDaysInMonth);
    EXPECT_EQ(t.FirstOfMonth, &qnFirstOfMonth);
    EXPECT_EQ(t.FirstOfNextMonth, &qnFirstOfNextMonth);
    EXPECT_EQ(t.NearestMonth, &qnNearestMonth);
    EXPECT_EQ(t.DaysInYear, &qnDaysInYear);
    EXPECT_EQ(t.FirstOfYear, &qnFirstOfYear);
    EXPECT_EQ(t.FirstOfNextYear, &qnFirstOfNextYear);
    EXPECT_EQ(t.NearestYear, &qnNearestYear);
}

TEST(DateFunctionTable, CallsThroughTheBuiltInTable) {
    const qnCalendarCallbackTable& t = qnBuiltInCalendarTable;
    // Year-or-serial slots: 2024 is a year, 45000 the serial of 15 March 2023.
    EXPECT_EQ(t.DaysInYear(2024), 366);
    EXPECT_EQ(t.DaysInYear(45000), 365);
    EXPECT_EQ(t.FirstOfYear(2024), qnDateSerial(1, 1, 2024));
    EXPECT_EQ(t.FirstOfYear(45000), qnDateSerial(1, 1, 2023));
    EXPECT_EQ(t.FirstOfNextYear(2024), qnDateSerial(1, 1, 2025));
    EXPECT_EQ(t.FirstOfNextYear(45000), qnDateSerial(1, 1, 2024));
    // Age and Service give -1.0 for a code outside their kind.
    const std::int32_t birth = qnDateSerial(15, 6, 1960), asOf = qnDateSerial(1, 1, 2021);
    EXPECT_EQ(t.Age(birth, asOf, 8), -1.0);
    EXPECT_EQ(t.Service(birth, asOf, 14), -1.0);
    EXPECT_EQ(t.Service(birth, asOf, 8), 60.0);
    EXPECT_EQ(t.DateOfAge(birth, 4, 65.0), qnDateSerial(15, 12, 2024));
}

}  // namespace
