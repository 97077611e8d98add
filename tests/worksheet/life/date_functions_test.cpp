// The date, age and service bodies called directly, as tables of cases
// with the serials of the 1900 date system (1 = 1 January 1900, 60 = the
// phantom 29 February 1900).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "addin/entry_points.h"
#include "runtime/age_service.h"
#include "tests/worksheet/life/test_values.h"
#include "worksheet/life/date_functions.h"

namespace {

using namespace life_test;
using namespace qn::worksheet::life;

struct Case {
    const char* call;
    std::string shown;
    std::string expected;
};

void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected) << c.call;
}

constexpr double kDob = 22082;     // 15 June 1960
constexpr double kHire = 40238;    // 1 March 2010
constexpr double kAsOf = 45658;    // 1 January 2025

std::string AgeBy(double method) {
    return Body([&](CXlOper& r) { return AgeImpl(r, Num(kDob), Num(kAsOf), Num(method)); });
}
std::string ServiceBy(double method) {
    return Body([&](CXlOper& r) { return ServiceImpl(r, Num(kHire), Num(kAsOf), Num(method)); });
}

TEST(DateFunctions, AgeAndServiceByMethod) {
    Check({
        // 64 years, 6 months and 17 days.
        {"Age nearest birthday", AgeBy(4), "65"},
        {"Age last birthday", AgeBy(5), "64"},
        {"Age nearest month", AgeBy(6), Shown(Num(64 + 7.0 / 12))},
        {"Age last month", AgeBy(7), "64.5"},
        {"Age method 8", AgeBy(8), "#VALUE!"},
        // 14 years and 10 months.
        {"Whole years", ServiceBy(4), "14"},
        {"Whole months", ServiceBy(5), Shown(Num(14 + 10.0 / 12))},
        {"Round years", ServiceBy(6), "15"},
        {"Thousand hour rule", ServiceBy(13), "15"},
        {"Service method 14", ServiceBy(14), "#VALUE!"},
    });
}

TEST(DateFunctions, OmittedMethodsTakeTheUsersDefaults) {
    const auto saved = qn::addin::DefaultAgeMethod.load();
    qn::addin::DefaultAgeMethod = 5;
    const std::string omitted = Body([](CXlOper& r) { return AgeImpl(r, Num(kDob), Num(kAsOf), Missing()); });
    const std::string empty = Body([](CXlOper& r) { return AgeImpl(r, Num(kDob), Num(kAsOf), Nil()); });
    qn::addin::DefaultAgeMethod = 9;  // a default outside the range is refused like an argument
    const std::string bad = Body([](CXlOper& r) { return AgeImpl(r, Num(kDob), Num(kAsOf), Missing()); });
    qn::addin::DefaultAgeMethod = saved;
    EXPECT_EQ(omitted, "64");
    EXPECT_EQ(empty, "64");
    EXPECT_EQ(bad, "#VALUE!");
    EXPECT_EQ(Body([](CXlOper& r) { return AgeImpl(r, Num(kDob), Num(kAsOf), Text(u"x")); }), "throws conversion");
}

TEST(DateFunctions, ValueDatesAreRefusedWhenEmptyOrNotDates) {
    Check({
        {"empty DOC", Body([](CXlOper& r) { return AgeImpl(r, Num(kDob), Nil(), Num(5)); }), "#VALUE!"},
        {"missing DOB", Body([](CXlOper& r) { return AgeImpl(r, Missing(), Num(kAsOf), Num(5)); }), "#VALUE!"},
        {"text DOB", Body([](CXlOper& r) { return AgeImpl(r, Text(u"soon"), Num(kAsOf), Num(5)); }), "#VALUE!"},
        {"numeric text", Body([](CXlOper& r) { return AgeImpl(r, Text(u"22082"), Num(kAsOf), Num(5)); }), "64"},
        {"DOC before DOB", Body([](CXlOper& r) { return AgeImpl(r, Num(kAsOf), Num(kDob), Num(5)); }), "-64"},
        {"error DOH", Body([](CXlOper& r) { return ServiceImpl(r, Err(xlerrNA), Num(kAsOf), Num(4)); }),
         "#VALUE!"},
        {"DOC beyond 9999", Body([](CXlOper& r) { return ServiceImpl(r, Num(kHire), Num(3e6), Num(4)); }),
         "#VALUE!"},
    });
}

TEST(DateFunctions, CalendarCases) {
    Check({
        // Month ends: 31 January 2020 plus a month is 29 February 2020.
        {"AdvanceDate 31 Jan + 1 month", Body([](CXlOper& r) { return AdvanceDateImpl(r, 43861, 0, 1, 0); }),
         "43890"},
        {"AdvanceDate 29 Feb + 1 year", Body([](CXlOper& r) { return AdvanceDateImpl(r, 43890, 1, 0, 0); }),
         "44255"},
        {"AdvanceDate before 1900", Body([](CXlOper& r) { return AdvanceDateImpl(r, 10, 0, 0, -10); }), "#VALUE!"},
        {"AdvanceDate 0.5", Body([](CXlOper& r) { return AdvanceDateImpl(r, 0.5, 0, 0, 1); }), "#VALUE!"},
        {"EndOfMonth 1 Feb 2020", Body([](CXlOper& r) { return EndOfMonthImpl(r, 43862); }), "43890"},
        {"EndOfNextMonth 31 Jan 2020", Body([](CXlOper& r) { return EndOfNextMonthImpl(r, 43861); }), "43890"},
        {"CWON 3 Feb 2020", Body([](CXlOper& r) { return CWONImpl(r, 43863); }), "43891"},
        {"CWON 1 Feb 2020", Body([](CXlOper& r) { return CWONImpl(r, 43862); }), "43862"},
        {"FirstOfNextMonth 31 Jan", Body([](CXlOper& r) { return FirstOfNextMonthImpl(r, 43861); }), "43862"},
        {"rDaysInMonth 31 Jan", Body([](CXlOper& r) { return rDaysInMonthImpl(r, 43861); }), "1"},
        {"eDaysInMonth 31 Jan", Body([](CXlOper& r) { return eDaysInMonthImpl(r, 43861); }), "30"},
        {"DaysInMonth Feb 2020", Body([](CXlOper& r) { return DaysInMonthImpl(r, 43870); }), "29"},
        {"FirstOfPlanYear July", Body([](CXlOper& r) { return FirstOfPlanYearImpl(r, 45366, 7); }), "45108"},
        {"FirstOfNextPlanYear July", Body([](CXlOper& r) { return FirstOfNextPlanYearImpl(r, 45366, 7); }),
         "45474"},
        {"FirstOfPlanYear month 13", Body([](CXlOper& r) { return FirstOfPlanYearImpl(r, 45366, 13); }),
         "throws conversion"},
        {"FirstOfNextPlanYear month 0 bad date",
         Body([](CXlOper& r) { return FirstOfNextPlanYearImpl(r, -4, 0); }), "throws conversion"},
        {"FirstOfMonth 0", Body([](CXlOper& r) { return FirstOfMonthImpl(r, 0); }), "#VALUE!"},
        {"NearestMonth beyond 9999", Body([](CXlOper& r) { return NearestMonthImpl(r, 2958466); }), "#VALUE!"},
    });
}

// One rule for every date argument and date answer: a serial of 1 to
// 2958465. Around both ends of the range, each function that answers a
// date answers one, or #VALUE! where its date would fall after
// 31 December 9999 (or its argument is none); the counting functions answer
// for every date.
TEST(DateFunctions, DatesAndAnswersAroundBothEndsOfTheRange) {
    using Routine = CXlOper* (*)(CXlOper&, double);
    const struct {
        const char* name;
        Routine body;
    } dateAnswers[] = {
        {"CWON", CWONImpl},
        {"EndOfMonth", EndOfMonthImpl},
        {"EndOfNextMonth", EndOfNextMonthImpl},
        {"FirstOfMonth", FirstOfMonthImpl},
        {"FirstOfNextMonth", FirstOfNextMonthImpl},
        {"NearestMonth", NearestMonthImpl},
        {"NearestYear", NearestYearImpl},
        {"FirstOfYear", FirstOfYearImpl},
        {"FirstOfNextYear", FirstOfNextYearImpl},
        {"FirstOfPlanYear 7", [](CXlOper& r, double v) { return FirstOfPlanYearImpl(r, v, 7); }},
        {"FirstOfNextPlanYear 7", [](CXlOper& r, double v) { return FirstOfNextPlanYearImpl(r, v, 7); }},
        {"AdvanceDate +1 day", [](CXlOper& r, double v) { return AdvanceDateImpl(r, v, 0, 0, 1); }},
        {"AdvanceDate -1 day", [](CXlOper& r, double v) { return AdvanceDateImpl(r, v, 0, 0, -1); }},
    };
    const Routine counts[] = {DaysInMonthImpl, eDaysInMonthImpl, rDaysInMonthImpl, eDaysInYearImpl,
                              rDaysInYearImpl};
    std::vector<double> dates = {-1, 0, 0.99, 1, 1.5, 2, 59, 60, 61, 2958100, 2958435, 2958464, 2958465,
                                 2958465.9, 2958466, 3000000, 1e12};
    std::mt19937 random(1184);
    std::uniform_int_distribution<int> nearEnd(2957000, 2958500);
    for (int i = 0; i < 300; ++i) dates.push_back(nearEnd(random));
    for (double v : dates) {
        const bool isDate = v >= 1 && v < 2958466;
        for (const auto& f : dateAnswers) {
            const std::string shown = Body([&](CXlOper& r) { return f.body(r, v); });
            if (!isDate) {
                EXPECT_EQ(shown, "#VALUE!") << f.name << ' ' << v;
                continue;
            }
            // A date, or #VALUE! only for an answer that no serial holds:
            // one before 1900 (the plan year that began 1 July 1899) or
            // after 9999.
            if (shown == "#VALUE!") {
                EXPECT_TRUE(v < 182 || v >= 2958100) << f.name << ' ' << v;
            } else {
                const double answer = std::stod(shown);
                EXPECT_GE(answer, 1) << f.name << ' ' << v;
                EXPECT_LE(answer, 2958465) << f.name << ' ' << v;
            }
        }
        for (Routine count : counts)
            EXPECT_EQ(Body([&](CXlOper& r) { return count(r, v); }) == "#VALUE!", !isDate) << v;
    }
    Check({
        {"CWON 31 Dec 9999", Body([](CXlOper& r) { return CWONImpl(r, 2958465); }), "#VALUE!"},
        {"CWON 1 Dec 9999", Body([](CXlOper& r) { return CWONImpl(r, 2958435); }), "2958435"},
        {"EndOfNextMonth 31 Dec 9999", Body([](CXlOper& r) { return EndOfNextMonthImpl(r, 2958465); }),
         "#VALUE!"},
        {"EndOfNextMonth 30 Nov 9999", Body([](CXlOper& r) { return EndOfNextMonthImpl(r, 2958434); }),
         "2958465"},
        {"FirstOfNextPlanYear July 9999", Body([](CXlOper& r) { return FirstOfNextPlanYearImpl(r, 2958465, 7); }),
         "#VALUE!"},
        {"FirstOfNextPlanYear June 9999", Body([](CXlOper& r) { return FirstOfNextPlanYearImpl(r, 2958100, 7); }),
         "2958282"},
        {"NearestYear 2 July 9999", Body([](CXlOper& r) { return NearestYearImpl(r, 2958283); }), "#VALUE!"},
        {"FirstOfNextYear 1 January 9999", Body([](CXlOper& r) { return FirstOfNextYearImpl(r, 2958101); }),
         "#VALUE!"},
        {"FirstOfNextYear of the year 2557", Body([](CXlOper& r) { return FirstOfNextYearImpl(r, 2557); }),
         "240332"},
    });
}

TEST(DateFunctions, TheLeapDayOf1900AndYearNumbers) {
    Check({
        {"DateToDMY 60", Body([](CXlOper& r) { return DateToDMYImpl(r, 60); }), "{29,2,1900}"},
        {"DateToDMY 61", Body([](CXlOper& r) { return DateToDMYImpl(r, 61.9); }), "{1,3,1900}"},
        {"DMYToDate 29 Feb 1900", Body([](CXlOper& r) { return DMYToDateImpl(r, 29, 2, 1900); }), "#VALUE!"},
        {"DMYToDate 29 Feb 2000", Body([](CXlOper& r) { return DMYToDateImpl(r, 29, 2, 2000); }), "36585"},
        {"DMYToDate 31 Apr", Body([](CXlOper& r) { return DMYToDateImpl(r, 31, 4, 2020); }), "#VALUE!"},
        {"DMYToDate year 10000", Body([](CXlOper& r) { return DMYToDateImpl(r, 1, 1, 10000); }), "#VALUE!"},
        {"IsLeapYear 1900", Body([](CXlOper& r) { return IsLeapYearImpl(r, 1900); }), "FALSE"},
        {"IsLeapYear serial 60", Body([](CXlOper& r) { return IsLeapYearImpl(r, 60); }), "FALSE"},
        {"IsLeapYear 2000", Body([](CXlOper& r) { return IsLeapYearImpl(r, 2000); }), "TRUE"},
        {"DaysInYear 2000", Body([](CXlOper& r) { return DaysInYearImpl(r, 2000); }), "366"},
        {"DaysInYear 1 Jan 2000", Body([](CXlOper& r) { return DaysInYearImpl(r, 36526); }), "366"},
        // The documented reading: 1900..2557 is a year, so serial 2020
        // (12 July 1905) answers for the year 2020.
        {"FirstOfYear 2020", Body([](CXlOper& r) { return FirstOfYearImpl(r, 2020); }), "43831"},
        {"FirstOfNextYear 2558 (1 January 1907)", Body([](CXlOper& r) { return FirstOfNextYearImpl(r, 2558); }),
         "2923"},
    });
}

TEST(DateFunctions, TargetDates) {
    const CXlOper m = Missing();
    Check({
        {"AgeDate 65 last birthday", Body([&](CXlOper& r) { return AgeDateImpl(r, kDob, 65, Num(5)); }), "45823"},
        {"AgeDate -1", Body([&](CXlOper& r) { return AgeDateImpl(r, kDob, -1, m); }), "#VALUE!"},
        {"AgeDate method 8", Body([&](CXlOper& r) { return AgeDateImpl(r, kDob, 65, Num(8)); }), "#VALUE!"},
        {"AgeDate beyond 9999", Body([&](CXlOper& r) { return AgeDateImpl(r, kDob, 9000, Num(5)); }), "#VALUE!"},
        {"ServiceDate 5 whole years", Body([&](CXlOper& r) { return ServiceDateImpl(r, kHire, 5, Num(4)); }),
         "42064"},
        {"ServiceDate method 13", Body([&](CXlOper& r) { return ServiceDateImpl(r, kHire, 5, Num(13)); }),
         "#VALUE!"},
        // A service or an age of 0 is reached on the start itself, whatever
        // the rounding of the method.
        {"ServiceDate 0 round years", Body([&](CXlOper& r) { return ServiceDateImpl(r, 24365, 0, Num(6)); }),
         "24365"},
        {"ServiceDate 0 whole years", Body([&](CXlOper& r) { return ServiceDateImpl(r, 24365, 0, Num(4)); }),
         "24365"},
        {"ServiceDate 0 whole months", Body([&](CXlOper& r) { return ServiceDateImpl(r, 24365, 0, Num(5)); }),
         "24365"},
        {"ServiceDate 0 calendar whole years",
         Body([&](CXlOper& r) { return ServiceDateImpl(r, 24365, 0, Num(8)); }), "24365"},
        {"AgeDate 0 nearest birthday", Body([&](CXlOper& r) { return AgeDateImpl(r, 24365, 0, Num(4)); }), "24365"},
        // 15 September 1966: a whole calendar year of service first on 1 January 1968.
        {"ServiceDate 0.5 calendar whole years",
         Body([&](CXlOper& r) { return ServiceDateImpl(r, 24365, 0.5, Num(8)); }), "24838"},
        {"AgeSvcDate 65 and 5", Body([&](CXlOper& r) { return AgeSvcDateImpl(r, kDob, kHire, 65, 5, Num(5), Num(4)); }),
         "45823"},
        {"AgeSvcDate 50 and 20",
         Body([&](CXlOper& r) { return AgeSvcDateImpl(r, kDob, kHire, 50, 20, Num(5), Num(4)); }), "47543"},
        {"AgeSvcDate method 13",
         Body([&](CXlOper& r) { return AgeSvcDateImpl(r, kDob, kHire, 65, 5, Num(5), Num(13)); }), "#VALUE!"},
        {"AgeSvcDate DOB after DOH",
         Body([&](CXlOper& r) { return AgeSvcDateImpl(r, kHire, kDob, 65, 5, Num(5), Num(4)); }), "#VALUE!"},
        {"PointsDate reached at hire",
         Body([&](CXlOper& r) { return PointsDateImpl(r, kDob, kHire, 40, Num(5), Num(13)); }), "40238"},
        {"AgeSvcDate 0 and 0 from the hire date",
         Body([&](CXlOper& r) { return AgeSvcDateImpl(r, kDob, kHire, 0, 0, Num(4), Num(6)); }), "40238"},
        {"AgeSvcPointsDate targets below 0 from the hire date",
         Body([&](CXlOper& r) { return AgeSvcPointsDateImpl(r, kDob, kHire, -5, -5, 100, Num(0), Num(0)); }),
         "40238"},
        {"AgeSvcPointsDate 85 points",
         Body([&](CXlOper& r) { return AgeSvcPointsDateImpl(r, kDob, kHire, 65, 30, 85, Num(5), Num(4)); }),
         "46813"},
        {"ImpliedDOB 65 last birthday", Body([&](CXlOper& r) { return ImpliedDOBImpl(r, kAsOf, 65, Num(5)); }),
         "21916"},
        {"ImpliedDOB 0", Body([&](CXlOper& r) { return ImpliedDOBImpl(r, kAsOf, 0, Num(5)); }), "45658"},
        {"ImpliedDOB before 1900", Body([&](CXlOper& r) { return ImpliedDOBImpl(r, 100, 50, Num(5)); }),
         "#VALUE!"},
        {"ImpliedDOH thousand hours", Body([&](CXlOper& r) { return ImpliedDOHImpl(r, kAsOf, 0, Num(13)); }),
         "45658"},
    });
}

// A target first reached after 1 January 2500 (219148) counts as never
// reached, on every side of every search: AgeDate, ServiceDate, AgeSvcDate,
// PointsDate and AgeSvcPointsDate answer #VALUE!, EligibilityDate 219148.
// The placeholders of a plan ("not this way"):
TEST(DateFunctions, PlaceholderTargetsAreNeverReached) {
    const CXlOper m = Missing();
    Check({
        {"AgeSvcPointsDate 9999 9999 9999",
         Body([&](CXlOper& r) { return AgeSvcPointsDateImpl(r, 21990, 36678, 9999, 9999, 9999, m, m); }), "#VALUE!"},
        {"AgeSvcPointsDate 9999 0 9999",
         Body([&](CXlOper& r) { return AgeSvcPointsDateImpl(r, 21990, 36678, 9999, 0, 9999, m, m); }), "#VALUE!"},
        {"AgeSvcPointsDate 9999 0 85",
         Body([&](CXlOper& r) { return AgeSvcPointsDateImpl(r, 21990, 36678, 9999, 0, 85, Num(3), Num(3)); }),
         "44858"},
        {"PointsDate 9999", Body([&](CXlOper& r) { return PointsDateImpl(r, 21990, 36678, 9999, m, m); }),
         "#VALUE!"},
        // Born 1 January 1960: age 540 is reached on 1 January 2500 itself.
        {"AgeDate 540", Body([&](CXlOper& r) { return AgeDateImpl(r, 21916, 540, Num(0)); }), "219148"},
        {"AgeDate 540 and a day", Body([&](CXlOper& r) { return AgeDateImpl(r, 21916, 540 + 1.0 / 366, Num(0)); }),
         "#VALUE!"},
    });
}

// Random members whose targets are first reached within a few days of
// 1 January 2500, on either side of it: the answer is a date on or before
// it that reaches the targets exactly when the measures (Age, Service, their
// sum) reach them on 1 January 2500, and "never" otherwise.
TEST(DateFunctions, TargetsReachedAfter2500AreNeverReachedAtRandom) {
    constexpr std::int32_t kNever = 219148;
    std::mt19937 rng(126004);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto savedAge = qn::addin::DefaultAgeMethod.load(), savedService = qn::addin::DefaultServiceMethod.load();
    int reached = 0, never = 0;
    for (int i = 0; i < 3000; ++i) {
        const int am = pick(0, 7), sm = pick(0, 12);
        const int birth = pick(1, 200000), hire = birth + pick(0, std::min(40000, 218000 - birth));
        const auto age = [&](int d) { return qnAgeByMethod(birth, d, am); };
        const auto svc = [&](int d) { return qnServiceByMethod(hire, d, sm); };
        const int pivot = kNever + pick(-4, 4);
        // Each side's target: reached about the pivot, or a placeholder.
        const bool agePlaceholder = pick(0, 4) == 0, svcPlaceholder = pick(0, 4) == 0,
                   pointsPlaceholder = pick(0, 4) == 0;
        const double A = agePlaceholder ? 9999 : pick(0, 2) ? age(pivot) : age(pick(hire, pivot));
        const double S = svcPlaceholder ? 9999 : std::max(0.0, pick(0, 2) ? svc(pivot) : svc(pick(hire, pivot)));
        const double P = pointsPlaceholder ? 9999 : age(pivot) + svc(pivot);
        const auto has = [](double measure, double target) { return measure >= target - 1e-12; };
        const auto ageOk = [&](int d) { return has(age(d), A); };
        const auto svcOk = [&](int d) { return has(svc(d), S); };
        const auto pointsOk = [&](int d) { return has(age(d) + svc(d), P); };
        const auto bothOk = [&](int d) { return ageOk(d) && svcOk(d); };
        const auto eitherOk = [&](int d) { return bothOk(d) || pointsOk(d); };
        const CXlOper am_ = Num(am), sm_ = Num(sm);
        struct Search {
            const char* name;
            std::string shown;
            std::function<bool(int)> ok;
        };
        const Search searches[] = {
            {"AgeDate", Body([&](CXlOper& r) { return AgeDateImpl(r, birth, A, am_); }), ageOk},
            {"ServiceDate", Body([&](CXlOper& r) { return ServiceDateImpl(r, hire, S, sm_); }), svcOk},
            {"AgeSvcDate", Body([&](CXlOper& r) { return AgeSvcDateImpl(r, birth, hire, A, S, am_, sm_); }), bothOk},
            {"PointsDate", Body([&](CXlOper& r) { return PointsDateImpl(r, birth, hire, P, am_, sm_); }), pointsOk},
            {"AgeSvcPointsDate",
             Body([&](CXlOper& r) { return AgeSvcPointsDateImpl(r, birth, hire, A, S, P, am_, sm_); }), eitherOk},
        };
        for (const Search& s : searches) {
            SCOPED_TRACE(std::string(s.name) + " birth " + std::to_string(birth) + " hire " + std::to_string(hire) +
                         " methods " + std::to_string(am) + "," + std::to_string(sm));
            if (s.ok(kNever)) {
                ++reached;
                const int d = std::atoi(s.shown.c_str());
                ASSERT_TRUE(d >= 1 && d <= kNever && s.ok(d)) << s.shown;
            } else {
                ++never;
                ASSERT_EQ(s.shown, "#VALUE!");
            }
        }
        // The same member's eligibility row of age, service and points.
        qn::addin::DefaultAgeMethod = am;
        qn::addin::DefaultServiceMethod = sm;
        CXlOper row;
        row.AllocArray(1, 3);
        row.Cell(0, 0).AssignScalar(Num(A));
        row.Cell(0, 1).AssignScalar(Num(S));
        row.Cell(0, 2).AssignScalar(Num(P));
        const std::string shown =
            Body([&](CXlOper& r) { return EligibilityDateImpl(r, birth, hire, hire, Missing(), row); });
        qn::addin::DefaultAgeMethod = savedAge;
        qn::addin::DefaultServiceMethod = savedService;
        SCOPED_TRACE("EligibilityDate birth " + std::to_string(birth) + " hire " + std::to_string(hire));
        const int d = std::atoi(shown.c_str());
        if (eitherOk(kNever)) {
            ASSERT_TRUE(d >= 1 && d <= kNever && eitherOk(d)) << shown;
        } else {
            ASSERT_EQ(shown, "219148");
        }
    }
    // Both outcomes are well represented.
    EXPECT_GT(reached, 2000);
    EXPECT_GT(never, 2000);
}

// ImpliedDOB and ImpliedDOH answer the latest date of birth (hire) from
// which the target is reached by the valuation date, as AgeDate and
// ServiceDate read "reached": that date's AgeDate (ServiceDate) for the
// target is on or before the valuation date, and the next day's after it.
// Equivalently its age (service) on the valuation date reaches the target to
// within 1e-12 and the next day's does not. A date that gives the target
// exactly is such a date; a target below 1e-10 is the valuation date. Random
// valuation dates, targets (fractional, whole, whole across leap days, tiny)
// and methods, fixed seed, against the measures.
TEST(DateFunctions, ImpliedDatesAreTheLatestFromWhichTheTargetIsReached) {
    std::mt19937 random(125);
    std::uniform_int_distribution<int> anyDate(32874, 73051);  // 1990 to 2099
    std::uniform_int_distribution<int> years(0, 85), twelfths(0, 11), kind(0, 3);  // 3: a tiny target
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    const auto number = [](const std::string& shown) { return std::stod(shown); };
    int belowBefore = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const bool isAge = trial % 2 == 0;
        const int method = std::uniform_int_distribution<int>(0, isAge ? 7 : 13)(random);
        // Leap days: the valuation date on or after a 29 February.
        const double asOf = trial % 7 == 0 ? 36585 + 1461 * std::uniform_int_distribution<int>(0, 24)(random) +
                                                 std::uniform_int_distribution<int>(0, 2)(random)
                                           : anyDate(random);
        const int k = kind(random);
        const double target = k == 0   ? years(random)
                              : k == 1 ? years(random) + twelfths(random) / 12.0
                              : k == 2 ? years(random) + fraction(random)
                                       : fraction(random) * 1e-10;  // below 1e-10: the valuation date
        const std::string shown = Body([&](CXlOper& r) {
            return isAge ? ImpliedDOBImpl(r, asOf, target, Num(method)) : ImpliedDOHImpl(r, asOf, target, Num(method));
        });
        SCOPED_TRACE(testing::Message() << (isAge ? "ImpliedDOB " : "ImpliedDOH ") << asOf << ' ' << target << ' '
                                        << method << " = " << shown);
        ASSERT_NE(shown, "#VALUE!");
        const double start = number(shown);
        ASSERT_LE(start, asOf);
        const auto measure = [&](double from) {
            return number(Body([&](CXlOper& r) {
                return isAge ? AgeImpl(r, Num(from), Num(asOf), Num(method))
                             : ServiceImpl(r, Num(from), Num(asOf), Num(method));
            }));
        };
        if (target < 1e-10) {
            EXPECT_EQ(start, asOf);
            continue;
        }
        EXPECT_GT(measure(start), target - 1e-12);
        if (start < asOf) {
            EXPECT_LE(measure(start + 1), target - 1e-12);
        }
        if (isAge || method != 13) {  // the searches of service stop before the thousand-hour rule
            const auto reachedOn = [&](double from) {
                return number(Body([&](CXlOper& r) {
                    return isAge ? AgeDateImpl(r, from, target, Num(method))
                                 : ServiceDateImpl(r, from, target, Num(method));
                }));
            };
            EXPECT_LE(reachedOn(start), asOf);
            if (start < asOf) {
                EXPECT_GT(reachedOn(start + 1), asOf);
            }
        }
        if (measure(start) > target + 1e-12) ++belowBefore;
    }
    EXPECT_GT(belowBefore, 400);  // the rule was at work: no date gives those targets exactly
}

std::string KHour(const CXlOper& doh, const CXlOper& plan, const CXlOper& flag,
                  const CXlOper& needed = Missing()) {
    return Body([&](CXlOper& r) { return KHourServiceImpl(r, doh, Num(kAsOf), plan, flag, needed, Missing()); });
}

TEST(DateFunctions, ThousandHourRule) {
    const CXlOper m = Missing();
    const CXlOper stubHire = Num(44027);  // 15 July 2020: 170 days to the plan year, about 968 hours
    Check({
        {"defaults: the 2020 stub plus 2021-2024", KHour(Num(43891), m, m), "5"},
        {"a short stub is not credited", KHour(stubHire, m, m), "4"},
        {"flagged close in hire year", KHour(stubHire, m, Bool(true)), "\"Close in hire year\""},
        {"a threshold above the hours needed flags nothing", KHour(stubHire, m, Num(1200)), "4"},
        {"a threshold of 900 flags", KHour(stubHire, m, Num(900)), "\"Close in hire year\""},
        {"plan years from July", KHour(stubHire, Num(45108), m), "5"},
        {"text flag", KHour(stubHire, m, Text(u"yes")), "#VALUE!"},
        {"empty flag cell", KHour(stubHire, m, Nil()), "#VALUE!"},
        {"empty plan start cell", KHour(stubHire, Nil(), m), "#VALUE!"},
        {"negative hours needed", KHour(stubHire, m, m, Num(-1)), "#VALUE!"},
        {"empty DOH", KHour(Nil(), m, m), "#VALUE!"},
    });
}

}  // namespace
