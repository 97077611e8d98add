// The date exports of Quennex.xll through the current date table: the
// library's own table at load, a caller's table once installed, the
// library's own again for null.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>

#include "runtime/age_service.h"
#include "runtime/serial_date.h"
#include "include/quennex.h"

namespace {

template <class Fn>
Fn Export(void* module, const char* name) {
    return reinterpret_cast<Fn>(dlsym(module, name));
}

double FixedAge(int32_t, int32_t, int32_t) { return -7.25; }

class DateExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = dlopen(QN_XLL, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        install_ = Export<decltype(&qnGetQNTable)>(module_, "qnGetQNTable");
        age_ = Export<decltype(&qn_Age)>(module_, "qn_Age");
        daysInYear_ = Export<decltype(&qn_DaysInYear)>(module_, "qn_DaysInYear");
        ASSERT_TRUE(install_ && age_ && daysInYear_);
    }
    void TearDown() override {
        if (install_) install_(nullptr);
        if (module_) dlclose(module_);
    }

    void* module_ = nullptr;
    decltype(&qnGetQNTable) install_ = nullptr;
    decltype(&qn_Age) age_ = nullptr;
    decltype(&qn_DaysInYear) daysInYear_ = nullptr;
};

TEST_F(DateExportsTest, TheBuiltInTableAnswersUntilACallerInstallsOne) {
    const qnCalendarCallbackTable* builtIn = install_(nullptr);
    ASSERT_NE(builtIn, nullptr);
    for (int method : {0, 1, 3, 5, 99})
        EXPECT_EQ(age_(20000, 45000, method), qnAgeByMethod(20000, 45000, method)) << method;
    EXPECT_EQ(daysInYear_(2024), 366);   // a year
    EXPECT_EQ(daysInYear_(45000), 365);  // a serial in 2023

    qnCalendarCallbackTable mine = *builtIn;
    mine.Age = &FixedAge;
    EXPECT_EQ(install_(&mine), &mine);
    EXPECT_EQ(age_(20000, 45000, 3), -7.25);  // the caller's answer, unchanged
    EXPECT_EQ(daysInYear_(2024), 366);        // other slots as the caller filled them

    qnCalendarCallbackTable second = *builtIn;
    EXPECT_EQ(install_(&second), &second);  // the second replaces the first
    EXPECT_EQ(age_(20000, 45000, 3), qnAgeByMethod(20000, 45000, 3));
    EXPECT_EQ(mine.Age, &FixedAge);  // neither copied nor released
    EXPECT_EQ(install_(nullptr), builtIn);
}

// The year-or-date exports read 1900 to 2557 as a year and any other number
// as a serial date, at both ends of the range and past them.
TEST_F(DateExportsTest, YearOrDateExportsReadTheirYearsFrom1900To2557) {
    const auto firstOfYear = Export<decltype(&qn_FirstOfYear)>(module_, "qn_FirstOfYear");
    const auto firstOfNextYear = Export<decltype(&qn_FirstOfNextYear)>(module_, "qn_FirstOfNextYear");
    ASSERT_TRUE(firstOfYear && firstOfNextYear);
    install_(nullptr);
    struct Case {
        int32_t argument;
        int32_t firstOfYear, firstOfNextYear, daysInYear;
    } cases[] = {
        {1899, 1828, 2193, 365},          // serial 1899, in 1905
        {1900, 1, 367, 365},              // the year 1900 (serial 60 stands for 29 February)
        {2557, 239967, 240332, 365},      // the year 2557
        {2558, 2558, 2923, 365},          // serial 2558, 1 January 1907
        {9999, 9863, 10228, 365},         // serial 9999, in 1927
        {45000, 44927, 45292, 365},       // a serial in 2023
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstOfYear(c.argument), c.firstOfYear) << c.argument;
        EXPECT_EQ(firstOfNextYear(c.argument), c.firstOfNextYear) << c.argument;
        EXPECT_EQ(daysInYear_(c.argument), c.daysInYear) << c.argument;
    }
}

// The search exports never answer a date before the start: a target of 0,
// or one below it, is reached on the birth or hire date itself.
TEST_F(DateExportsTest, SearchesAnswerNoDateBeforeTheirStart) {
    const auto dateOfAge = Export<decltype(&qn_DateOfAge)>(module_, "qn_DateOfAge");
    const auto dateOfService = Export<decltype(&qn_DateOfService)>(module_, "qn_DateOfService");
    const auto both = Export<decltype(&qn_DateOfAgeService)>(module_, "qn_DateOfAgeService");
    const auto either = Export<decltype(&qn_DateOfAgeServicePoints)>(module_, "qn_DateOfAgeServicePoints");
    ASSERT_TRUE(dateOfAge && dateOfService && both && either);
    install_(nullptr);
    EXPECT_EQ(dateOfService(24365, 6, 0.0), 24365);
    EXPECT_EQ(dateOfService(24365, 4, 0.0), 24365);
    EXPECT_EQ(dateOfService(24365, 5, 0.0), 24365);
    EXPECT_EQ(dateOfAge(24365, 4, 0.0), 24365);
    EXPECT_EQ(dateOfAge(24365, 0, -2.0), 24365);
    EXPECT_EQ(dateOfService(24365, 13, -0.5), 24365);
    EXPECT_EQ(both(24365, 30000, 4, 6, 0.0, 0.0), 30000);
    EXPECT_EQ(either(24365, 30000, 0, 0, -1.0, -1.0, -1.0), 30000);
}

// Every calendar export of the C interface answers -1 for an argument that
// is no date, and for an answer past either end of the dates, as the
// searches beside them do; inside the range it answers the date.
TEST_F(DateExportsTest, CalendarExportsAnswerMinusOneOutsideTheDates) {
    using OfDate = int32_t (*)(int32_t);
    install_(nullptr);
    const auto advance = Export<decltype(&qn_AdvanceDate)>(module_, "qn_AdvanceDate");
    ASSERT_NE(advance, nullptr);
    struct Row {
        const char* name;
        int32_t onFirst, onLast;  // answers for 1 January 1900 (serial 1) and 31 December 9999
    };
    const Row rows[] = {
        {"qn_CWON", 1, -1},           {"qn_FirstOfMonth", 1, 2958435}, {"qn_FirstOfNextMonth", 32, -1},
        {"qn_NearestMonth", 1, -1},   {"qn_NearestYear", 1, -1},       {"qn_DaysInMonth", 31, 31},
        {"qn_DaysInYear", 365, 365},  {"qn_FirstOfYear", 1, 2958101},  {"qn_FirstOfNextYear", 367, -1},
    };
    for (const Row& row : rows) {
        const auto f = Export<OfDate>(module_, row.name);
        ASSERT_NE(f, nullptr) << row.name;
        EXPECT_EQ(f(1), row.onFirst) << row.name;
        EXPECT_EQ(f(2958465), row.onLast) << row.name;
        for (const int32_t notADate : {INT32_MIN, -1, 0, 2958466, 3000000, INT32_MAX})
            EXPECT_EQ(f(notADate), -1) << row.name << " " << notADate;
    }
    EXPECT_EQ(advance(1, 0, 0, -1), -1);
    EXPECT_EQ(advance(1, 0, 0, 0), 1);
    EXPECT_EQ(advance(2958465, 0, 0, 1), -1);
    EXPECT_EQ(advance(2958465, 0, -1, 0), 2958434);
    EXPECT_EQ(advance(0, 0, 0, 1), -1);
    EXPECT_EQ(advance(3000000, 0, 0, -100000), -1);
    EXPECT_EQ(advance(45658, INT32_MAX, 0, 0), -1);  // no wrap back into the range
}

}  // namespace
