#pragma once
// Bodies of the date, age and service worksheet functions, called by both
// entries of each function with the result and the arguments in the order
// of the function's row.
#include <cstdint>

#include "platform/toolkit/xloper.h"

namespace qn::worksheet::life {

// Calendar: moving, splitting and building dates, month, year and plan-year
// boundaries, day counts.
CXlOper* AdvanceDateImpl(CXlOper& result, double InitialDate, short Years, short Months, short Days);
CXlOper* CWONImpl(CXlOper& result, double DateValue);
CXlOper* DateToDMYImpl(CXlOper& result, double ExcelDate);
CXlOper* DMYToDateImpl(CXlOper& result, std::int32_t Day, std::int32_t Month, std::int32_t Year);
CXlOper* DaysInMonthImpl(CXlOper& result, double DateValue);
CXlOper* DaysInYearImpl(CXlOper& result, double Value);
CXlOper* eDaysInMonthImpl(CXlOper& result, double DateValue);
CXlOper* eDaysInYearImpl(CXlOper& result, double DateValue);
CXlOper* rDaysInMonthImpl(CXlOper& result, double DateValue);
CXlOper* rDaysInYearImpl(CXlOper& result, double DateValue);
CXlOper* EndOfMonthImpl(CXlOper& result, double DateValue);
CXlOper* EndOfNextMonthImpl(CXlOper& result, double DateValue);
CXlOper* FirstOfMonthImpl(CXlOper& result, double DateValue);
CXlOper* FirstOfNextMonthImpl(CXlOper& result, double DateValue);
CXlOper* FirstOfYearImpl(CXlOper& result, double DateValue);
CXlOper* FirstOfNextYearImpl(CXlOper& result, double DateValue);
CXlOper* FirstOfPlanYearImpl(CXlOper& result, double DateValue, short PlanYrStartMonth);
CXlOper* FirstOfNextPlanYearImpl(CXlOper& result, double DateValue, short PlanYrStartMonth);
CXlOper* IsLeapYearImpl(CXlOper& result, double Value);
CXlOper* NearestMonthImpl(CXlOper& result, double DateValue);
CXlOper* NearestYearImpl(CXlOper& result, double DateValue);

// Ages, service and the dates on which targets are reached.
CXlOper* AgeImpl(CXlOper& result, const CXlOper& DOB, const CXlOper& DOC, const CXlOper& AgeMethod);
CXlOper* ServiceImpl(CXlOper& result, const CXlOper& DOH, const CXlOper& DOC, const CXlOper& ServiceMethod);
CXlOper* AgeDateImpl(CXlOper& result, double DOB, double TargetAge, const CXlOper& AgeMethod);
CXlOper* ServiceDateImpl(CXlOper& result, double DOH, double TargetService, const CXlOper& ServiceMethod);
CXlOper* AgeSvcDateImpl(CXlOper& result, double DOB, double DOH, double TargetAge, double TargetService,
                        const CXlOper& AgeMethod, const CXlOper& ServiceMethod);
CXlOper* PointsDateImpl(CXlOper& result, double DOB, double DOH, double TargetPoints, const CXlOper& AgeMethod,
                        const CXlOper& ServiceMethod);
CXlOper* AgeSvcPointsDateImpl(CXlOper& result, double DOB, double DOH, double TargetAge, double TargetService,
                              double TargetPoints, const CXlOper& AgeMethod, const CXlOper& ServiceMethod);
CXlOper* ImpliedDOBImpl(CXlOper& result, double ValuationDate, double TargetAge, const CXlOper& AgeMethod);
CXlOper* ImpliedDOHImpl(CXlOper& result, double ValuationDate, double TargetService,
                        const CXlOper& ServiceMethod);

// Service by the thousand-hour rule.
CXlOper* KHourServiceImpl(CXlOper& result, const CXlOper& DOH, const CXlOper& DOC, const CXlOper& PlanBegin,
                          const CXlOper& FlagIfClose, const CXlOper& HoursNeededToCreditYear,
                          const CXlOper& TotalHoursInYear);

// The eligibility date under a range of conditions.
CXlOper* EligibilityDateImpl(CXlOper& result, double DOB, double DOH, double ValuationDate, const CXlOper& Group,
                             const CXlOper& CriteriaRange);

}  // namespace qn::worksheet::life
