// The calendar functions: a valid date in, one routine of the serial-date
// library, a number (or an integer, a boolean, a row) out. Only
// DMYToDate and DateToDMY can raise, and they catch it themselves.
#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "runtime/serial_date.h"
#include "worksheet/life/date_arguments.h"
#include "worksheet/life/date_functions.h"
#include "worksheet/life/date_rows.h"

namespace qn::worksheet::life {
namespace {

template <std::int32_t (*Routine)(std::int32_t)>
CXlOper* NumberOfDate(CXlOper& result, double value) {
    std::int32_t serial = 0;
    if (!ValidDate(value, serial)) return ValueError(result);
    result.SetNum(Routine(serial));
    return &result;
}

// A date of a date: the answer is held to the same rule as the argument,
// so a boundary after 31 December 9999 answers #VALUE!.
template <std::int32_t (*Routine)(std::int32_t)>
CXlOper* DateOfDate(CXlOper& result, double value) {
    std::int32_t serial = 0;
    if (!ValidDate(value, serial)) return ValueError(result);
    return SetFoundDate(result, Routine(serial));
}

template <std::int32_t (*Routine)(std::int32_t)>
CXlOper* IntegerDateOfDate(CXlOper& result, double value) {
    std::int32_t serial = 0;
    if (!ValidDate(value, serial)) return ValueError(result);
    return SetFoundIntegerDate(result, Routine(serial));
}

// The month is tested first, against the function's own code set.
template <const addin::FunctionRow& Row, std::int32_t (*Routine)(std::int32_t, std::int32_t)>
CXlOper* PlanYearBoundary(CXlOper& result, double value, short planStartMonth) {
    addin::CodeSetOf<Row, addin::ArgIndex(Row, u"PlanYrStartMonth")>().Check(planStartMonth, "PlanYrStartMonth");
    std::int32_t serial = 0;
    if (!ValidDate(value, serial)) return ValueError(result);
    return SetFoundIntegerDate(result, Routine(serial, planStartMonth));
}

bool ValidDay(std::int32_t day, std::int32_t month, std::int32_t year) {
    return InRange(year, 1900, 9999) && InRange(month, 1, 12) && InRange(day, 1, qnMonthLength(month, year));
}

}  // namespace

CXlOper* AdvanceDateImpl(CXlOper& result, double InitialDate, short Years, short Months, short Days) {
    std::int32_t serial = 0;
    if (!ValidDate(InitialDate, serial)) return ValueError(result);
    return SetFoundDate(result, qnAddYearsMonthsDays(serial, Years, Months, Days));
}

CXlOper* DMYToDateImpl(CXlOper& result, std::int32_t Day, std::int32_t Month, std::int32_t Year) {
    // The plain calendar: 29 February 1900 is refused although serial 60 stands for it.
    if (!ValidDay(Day, Month, Year)) return ValueError(result);
    result.SetInt(qnDateSerial(Day, Month, Year));
    return &result;
}

CXlOper* DateToDMYImpl(CXlOper& result, double ExcelDate) {
    std::int32_t serial = 0;
    if (!ValidDate(ExcelDate, serial)) return ValueError(result);
    std::int32_t day = 0, month = 0, year = 0;
    qnSerialToDMY(serial, &day, &month, &year);
    if (!result.AllocArray(1, 3)) return ValueError(result);
    result.Cell(0, 0).SetInt(day);
    result.Cell(0, 1).SetInt(month);
    result.Cell(0, 2).SetInt(year);
    return &result;
}

CXlOper* CWONImpl(CXlOper& result, double DateValue) { return DateOfDate<qnCWON>(result, DateValue); }
CXlOper* DaysInMonthImpl(CXlOper& result, double DateValue) {
    return NumberOfDate<qnDaysInMonth>(result, DateValue);
}
CXlOper* eDaysInMonthImpl(CXlOper& result, double DateValue) {
    return NumberOfDate<qnElapsedDaysInMonth>(result, DateValue);
}
CXlOper* eDaysInYearImpl(CXlOper& result, double DateValue) {
    return NumberOfDate<qnElapsedDaysInYear>(result, DateValue);
}
CXlOper* rDaysInMonthImpl(CXlOper& result, double DateValue) {
    return NumberOfDate<qnRemainingDaysInMonth>(result, DateValue);
}
CXlOper* rDaysInYearImpl(CXlOper& result, double DateValue) {
    return NumberOfDate<qnRemainingDaysInYear>(result, DateValue);
}
CXlOper* EndOfMonthImpl(CXlOper& result, double DateValue) {
    return IntegerDateOfDate<qnEndOfMonth>(result, DateValue);
}
CXlOper* EndOfNextMonthImpl(CXlOper& result, double DateValue) {
    return IntegerDateOfDate<qnEndOfNextMonth>(result, DateValue);
}
CXlOper* FirstOfMonthImpl(CXlOper& result, double DateValue) {
    return DateOfDate<qnFirstOfMonth>(result, DateValue);
}
CXlOper* FirstOfNextMonthImpl(CXlOper& result, double DateValue) {
    return DateOfDate<qnFirstOfNextMonth>(result, DateValue);
}
CXlOper* NearestMonthImpl(CXlOper& result, double DateValue) {
    return DateOfDate<qnNearestMonth>(result, DateValue);
}
CXlOper* NearestYearImpl(CXlOper& result, double DateValue) { return DateOfDate<qnNearestYear>(result, DateValue); }

// The year functions read 1900..2557 as a year, so a date from mid-1905 to
// mid-1906 (serials 1900..2557) answers for that year number instead: the
// documented reading, kept because workbooks pass plain years.
CXlOper* DaysInYearImpl(CXlOper& result, double Value) { return NumberOfDate<qnDaysInYear>(result, Value); }
CXlOper* FirstOfYearImpl(CXlOper& result, double DateValue) { return DateOfDate<qnFirstOfYear>(result, DateValue); }
CXlOper* FirstOfNextYearImpl(CXlOper& result, double DateValue) {
    return DateOfDate<qnFirstOfNextYear>(result, DateValue);
}
CXlOper* IsLeapYearImpl(CXlOper& result, double Value) {
    std::int32_t serial = 0;
    if (!ValidDate(Value, serial)) return ValueError(result);
    result.SetBool(qnIsLeapYear(serial));
    return &result;
}

CXlOper* FirstOfPlanYearImpl(CXlOper& result, double DateValue, short PlanYrStartMonth) {
    return PlanYearBoundary<kFirstOfPlanYearRow, qnFirstOfPlanYear>(result, DateValue, PlanYrStartMonth);
}
CXlOper* FirstOfNextPlanYearImpl(CXlOper& result, double DateValue, short PlanYrStartMonth) {
    return PlanYearBoundary<kFirstOfNextPlanYearRow, qnFirstOfNextPlanYear>(result, DateValue,
                                                                                 PlanYrStartMonth);
}

}  // namespace qn::worksheet::life

QN_WORKSHEET_FUNCTION(AdvanceDate, qn::worksheet::life::kAdvanceDateRow, qn::worksheet::life::AdvanceDateImpl)
QN_WORKSHEET_FUNCTION(CWON, qn::worksheet::life::kCWONRow, qn::worksheet::life::CWONImpl)
QN_WORKSHEET_FUNCTION(DateToDMY, qn::worksheet::life::kDateToDMYRow, qn::worksheet::life::DateToDMYImpl)
QN_WORKSHEET_FUNCTION(DaysInMonth, qn::worksheet::life::kDaysInMonthRow, qn::worksheet::life::DaysInMonthImpl)
QN_WORKSHEET_FUNCTION(DaysInYear, qn::worksheet::life::kDaysInYearRow, qn::worksheet::life::DaysInYearImpl)
QN_WORKSHEET_FUNCTION(DMYToDate, qn::worksheet::life::kDMYToDateRow, qn::worksheet::life::DMYToDateImpl)
QN_WORKSHEET_FUNCTION(eDaysInMonth, qn::worksheet::life::kEDaysInMonthRow,
                      qn::worksheet::life::eDaysInMonthImpl)
QN_WORKSHEET_FUNCTION(eDaysInYear, qn::worksheet::life::kEDaysInYearRow, qn::worksheet::life::eDaysInYearImpl)
QN_WORKSHEET_FUNCTION(EndOfMonth, qn::worksheet::life::kEndOfMonthRow, qn::worksheet::life::EndOfMonthImpl)
QN_WORKSHEET_FUNCTION(EndOfNextMonth, qn::worksheet::life::kEndOfNextMonthRow,
                      qn::worksheet::life::EndOfNextMonthImpl)
QN_WORKSHEET_FUNCTION(FirstOfMonth, qn::worksheet::life::kFirstOfMonthRow,
                      qn::worksheet::life::FirstOfMonthImpl)
QN_WORKSHEET_FUNCTION(FirstOfNextMonth, qn::worksheet::life::kFirstOfNextMonthRow,
                      qn::worksheet::life::FirstOfNextMonthImpl)
QN_WORKSHEET_FUNCTION(FirstOfNextPlanYear, qn::worksheet::life::kFirstOfNextPlanYearRow,
                      qn::worksheet::life::FirstOfNextPlanYearImpl)
QN_WORKSHEET_FUNCTION(FirstOfNextYear, qn::worksheet::life::kFirstOfNextYearRow,
                      qn::worksheet::life::FirstOfNextYearImpl)
QN_WORKSHEET_FUNCTION(FirstOfPlanYear, qn::worksheet::life::kFirstOfPlanYearRow,
                      qn::worksheet::life::FirstOfPlanYearImpl)
QN_WORKSHEET_FUNCTION(FirstOfYear, qn::worksheet::life::kFirstOfYearRow, qn::worksheet::life::FirstOfYearImpl)
QN_WORKSHEET_FUNCTION(IsLeapYear, qn::worksheet::life::kIsLeapYearRow, qn::worksheet::life::IsLeapYearImpl)
QN_WORKSHEET_FUNCTION(NearestMonth, qn::worksheet::life::kNearestMonthRow,
                      qn::worksheet::life::NearestMonthImpl)
QN_WORKSHEET_FUNCTION(NearestYear, qn::worksheet::life::kNearestYearRow, qn::worksheet::life::NearestYearImpl)
QN_WORKSHEET_FUNCTION(rDaysInMonth, qn::worksheet::life::kRDaysInMonthRow,
                      qn::worksheet::life::rDaysInMonthImpl)
QN_WORKSHEET_FUNCTION(rDaysInYear, qn::worksheet::life::kRDaysInYearRow, qn::worksheet::life::rDaysInYearImpl)
