#pragma once
// The table of date functions through which the core's date exports run.
// A program that loads the library may install a table of its own (the
// library keeps the pointer, not a copy), so the slot order and signatures
// are fixed: seventeen plain function pointers, in the order below.
#include <cstdint>

extern "C" {

#ifndef QN_HAVE_CALENDAR_TABLE
#define QN_HAVE_CALENDAR_TABLE
typedef struct qnCalendarCallbackTable {
    std::int32_t (*AdvanceDate)(std::int32_t date, std::int32_t years, std::int32_t months, std::int32_t days);
    double (*Age)(std::int32_t birth, std::int32_t asOf, std::int32_t ageMethod);
    double (*Service)(std::int32_t hire, std::int32_t asOf, std::int32_t serviceMethod);
    std::int32_t (*CWON)(std::int32_t date);
    std::int32_t (*DateOfAge)(std::int32_t birth, std::int32_t ageMethod, double targetAge);
    std::int32_t (*DateOfService)(std::int32_t hire, std::int32_t serviceMethod, double targetService);
    std::int32_t (*DateOfAgeService)(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                     std::int32_t serviceMethod, double targetAge, double targetService);
    std::int32_t (*DateOfAgeServicePoints)(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                           std::int32_t serviceMethod, double targetAge, double targetService,
                                           double targetPoints);
    std::int32_t (*DateOfPoints)(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                 std::int32_t serviceMethod, double targetPoints);
    std::int32_t (*DaysInMonth)(std::int32_t date);
    std::int32_t (*FirstOfMonth)(std::int32_t date);
    std::int32_t (*FirstOfNextMonth)(std::int32_t date);
    std::int32_t (*NearestMonth)(std::int32_t date);
    // Slots 13 to 15 read 1900..2557 as a calendar year, anything else as a serial.
    std::int32_t (*DaysInYear)(std::int32_t yearOrDate);
    std::int32_t (*FirstOfYear)(std::int32_t yearOrDate);
    std::int32_t (*FirstOfNextYear)(std::int32_t yearOrDate);
    std::int32_t (*NearestYear)(std::int32_t date);
} qnCalendarCallbackTable;
#endif

}  // extern "C"

static_assert(sizeof(qnCalendarCallbackTable) == 17 * sizeof(void*), "seventeen pointers, no padding");

// The library's own table: its slots hold the serial-date library's
// functions, the calendar and search slots in their checked forms below.
// It lives for the whole process.
extern const qnCalendarCallbackTable qnBuiltInCalendarTable;

// The calendar and search slots of the library's own tables, held to the
// date rule (qnIsDate) on the C face: a date argument that is no date, or a
// date the slot would answer that is none, answers -1. The day counts
// (DaysInMonth, DaysInYear) check their argument only; a year-or-date
// argument of 1900..2557 is a year and lies within the dates. The searches
// answer -1 as well for a target first reached after 1 January 2500
// (qnReachedInTime). Age and Service stay the plain measures.
std::int32_t qnCheckedAdvanceDate(std::int32_t date, std::int32_t years, std::int32_t months, std::int32_t days);
std::int32_t qnCheckedCWON(std::int32_t date);
std::int32_t qnCheckedDateOfAge(std::int32_t birth, std::int32_t ageMethod, double targetAge);
std::int32_t qnCheckedDateOfService(std::int32_t hire, std::int32_t serviceMethod, double targetService);
std::int32_t qnCheckedDateOfAgeService(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                       std::int32_t serviceMethod, double targetAge, double targetService);
std::int32_t qnCheckedDateOfAgeServicePoints(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                             std::int32_t serviceMethod, double targetAge, double targetService,
                                             double targetPoints);
std::int32_t qnCheckedDateOfPoints(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                   std::int32_t serviceMethod, double targetPoints);
std::int32_t qnCheckedDaysInMonth(std::int32_t date);
std::int32_t qnCheckedFirstOfMonth(std::int32_t date);
std::int32_t qnCheckedFirstOfNextMonth(std::int32_t date);
std::int32_t qnCheckedNearestMonth(std::int32_t date);
std::int32_t qnCheckedDaysInYear(std::int32_t yearOrDate);
std::int32_t qnCheckedFirstOfYear(std::int32_t yearOrDate);
std::int32_t qnCheckedFirstOfNextYear(std::int32_t yearOrDate);
std::int32_t qnCheckedNearestYear(std::int32_t date);
