// The entries of the date, age and service functions: one line each, both
// interfaces over the shared call frame.
#include "addin/worksheet_entry.h"
#include "worksheet/life/date_functions.h"
#include "worksheet/life/date_rows.h"

namespace d = qn::worksheet::life;
namespace l = qn::worksheet::life;

QN_WORKSHEET_FUNCTION(AdvanceDate, d::kAdvanceDateRow, l::AdvanceDateImpl)
QN_WORKSHEET_FUNCTION(Age, d::kAgeRow, l::AgeImpl)
QN_WORKSHEET_FUNCTION(AgeDate, d::kAgeDateRow, l::AgeDateImpl)
QN_WORKSHEET_FUNCTION(AgeSvcDate, d::kAgeSvcDateRow, l::AgeSvcDateImpl)
QN_WORKSHEET_FUNCTION(AgeSvcPointsDate, d::kAgeSvcPointsDateRow, l::AgeSvcPointsDateImpl)
QN_WORKSHEET_FUNCTION(CWON, d::kCWONRow, l::CWONImpl)
QN_WORKSHEET_FUNCTION(DateToDMY, d::kDateToDMYRow, l::DateToDMYImpl)
QN_WORKSHEET_FUNCTION(DaysInMonth, d::kDaysInMonthRow, l::DaysInMonthImpl)
QN_WORKSHEET_FUNCTION(DaysInYear, d::kDaysInYearRow, l::DaysInYearImpl)
QN_WORKSHEET_FUNCTION(DMYToDate, d::kDMYToDateRow, l::DMYToDateImpl)
QN_WORKSHEET_FUNCTION(eDaysInMonth, d::kEDaysInMonthRow, l::eDaysInMonthImpl)
QN_WORKSHEET_FUNCTION(eDaysInYear, d::kEDaysInYearRow, l::eDaysInYearImpl)
QN_WORKSHEET_FUNCTION(EligibilityDate, d::kEligibilityDateRow, l::EligibilityDateImpl)
QN_WORKSHEET_FUNCTION(EndOfMonth, d::kEndOfMonthRow, l::EndOfMonthImpl)
QN_WORKSHEET_FUNCTION(EndOfNextMonth, d::kEndOfNextMonthRow, l::EndOfNextMonthImpl)
QN_WORKSHEET_FUNCTION(FirstOfMonth, d::kFirstOfMonthRow, l::FirstOfMonthImpl)
QN_WORKSHEET_FUNCTION(FirstOfNextMonth, d::kFirstOfNextMonthRow, l::FirstOfNextMonthImpl)
QN_WORKSHEET_FUNCTION(FirstOfNextPlanYear, d::kFirstOfNextPlanYearRow, l::FirstOfNextPlanYearImpl)
QN_WORKSHEET_FUNCTION(FirstOfNextYear, d::kFirstOfNextYearRow, l::FirstOfNextYearImpl)
QN_WORKSHEET_FUNCTION(FirstOfPlanYear, d::kFirstOfPlanYearRow, l::FirstOfPlanYearImpl)
QN_WORKSHEET_FUNCTION(FirstOfYear, d::kFirstOfYearRow, l::FirstOfYearImpl)
QN_WORKSHEET_FUNCTION(ImpliedDOB, d::kImpliedDOBRow, l::ImpliedDOBImpl)
QN_WORKSHEET_FUNCTION(ImpliedDOH, d::kImpliedDOHRow, l::ImpliedDOHImpl)
QN_WORKSHEET_FUNCTION(IsLeapYear, d::kIsLeapYearRow, l::IsLeapYearImpl)
QN_WORKSHEET_FUNCTION(KHourService, d::kKHourServiceRow, l::KHourServiceImpl)
QN_WORKSHEET_FUNCTION(NearestMonth, d::kNearestMonthRow, l::NearestMonthImpl)
QN_WORKSHEET_FUNCTION(NearestYear, d::kNearestYearRow, l::NearestYearImpl)
QN_WORKSHEET_FUNCTION(PointsDate, d::kPointsDateRow, l::PointsDateImpl)
QN_WORKSHEET_FUNCTION(rDaysInMonth, d::kRDaysInMonthRow, l::rDaysInMonthImpl)
QN_WORKSHEET_FUNCTION(rDaysInYear, d::kRDaysInYearRow, l::rDaysInYearImpl)
QN_WORKSHEET_FUNCTION(Service, d::kServiceRow, l::ServiceImpl)
QN_WORKSHEET_FUNCTION(ServiceDate, d::kServiceDateRow, l::ServiceDateImpl)
