#include "runtime/date_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/age_service.h"
#include "runtime/serial_date.h"

namespace {

std::int32_t D(std::int32_t y, std::int32_t m, std::int32_t d) { return qnDateSerial(d, m, y); }

const std::int32_t kBirth = D(1960, 6, 15);
const std::int32_t kHire = D(1990, 3, 1);

TEST(DateSearch, DateOfAge) {
    struct Case {
        std::int32_t method;
        double age;
        std::int32_t expected;
    } cases[] = {
        {0, 65.0, D(2025, 6, 15)},  {5, 65.0, D(2025, 6, 15)},   {4, 65.0, D(2024, 12, 15)},
        {1, 62.5, D(2022, 12, 15)}, {6, 62.5, D(2022, 11, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(qnDateOfAge(kBirth, c.method, c.age), c.expected);
    }
}

TEST(DateSearch, CombinedTargets) {
    EXPECT_EQ(qnDateOfAgeService(kBirth, kHire, 0, 0, 55.0, 10.0), D(2015, 6, 15));
    EXPECT_EQ(qnDateOfPoints(kBirth, kHire, 0, 0, 85.0), D(2017, 10, 23));
    EXPECT_EQ(qnDateOfAgeServicePoints(kBirth, kHire, 0, 0, 65.0, 10.0, 85.0), D(2017, 10, 23));
    // Service is the later requirement here.
    EXPECT_EQ(qnDateOfAgeService(kBirth, kHire, 0, 0, 35.0, 10.0), D(2000, 3, 1));
    // The age at hire already reaches the points.
    EXPECT_EQ(qnDateOfPoints(kBirth, kHire, 0, 0, 29.0), kHire);
    EXPECT_EQ(qnDateOfPoints(kBirth, kHire, 5, 4, 20.0), kHire);
}

// The forward searches give the first date at which the target is reached:
// reached there (to within 1e-12), not yet reached on the day before.
TEST(DateSearch, ForwardSearchesFindTheFirstDateReached) {
    const double targets[] = {0.5, 10.0, 30.25, 55.0, 62.5, 65.0};
    for (std::int32_t birth : {D(1955, 2, 28), D(1960, 2, 29), D(1962, 8, 31), D(1971, 12, 1)}) {
        for (double x : targets) {
            for (std::int32_t m = 0; m < qnAgeMethodCount; ++m) {
                const std::int32_t r = qnDateOfAge(birth, m, x);
                ASSERT_GT(r, 0) << birth << ' ' << x << ' ' << m;
                EXPECT_GT(qnAgeByMethod(birth, r, m), x - 1e-12) << birth << ' ' << x << ' ' << m;
                EXPECT_LT(qnAgeByMethod(birth, r - 1, m), x - 1e-12) << birth << ' ' << x << ' ' << m;
            }
            for (std::int32_t m = 0; m < qnServiceMethodCount; ++m) {
                if (m == qnServiceThousandHourRule) continue;  // whole years only
                const std::int32_t r = qnDateOfService(birth, m, x);
                ASSERT_GT(r, 0) << birth << ' ' << x << ' ' << m;
                EXPECT_GT(qnServiceByMethod(birth, r, m), x - 1e-12) << birth << ' ' << x << ' ' << m;
                EXPECT_LT(qnServiceByMethod(birth, r - 1, m), x - 1e-12) << birth << ' ' << x << ' ' << m;
            }
        }
    }
}

// A failed search must never come back as a plausible date.
TEST(DateSearch, FailuresAreReportedAsMinusOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Codes of the wrong kind, which evaluate to -1.0 everywhere.
    EXPECT_EQ(qnDateOfAge(kBirth, 8, 65.0), -1);
    EXPECT_EQ(qnDateOfAge(kBirth, -1, 65.0), -1);
    EXPECT_EQ(qnDateOfService(kHire, 14, 10.0), -1);
    EXPECT_EQ(qnDateOfPoints(kBirth, kHire, 8, 0, 85.0), -1);
    EXPECT_EQ(qnDateOfPoints(kBirth, kHire, 0, 14, 85.0), -1);
    EXPECT_EQ(qnDateOfAgeServicePoints(kBirth, kHire, 0, 99, 65.0, 10.0, 85.0), -1);
    // One failing side of an age-and-service search fails the whole search,
    // in either position.
    EXPECT_EQ(qnDateOfAgeService(kBirth, kHire, 0, 14, 55.0, 10.0), -1);
    EXPECT_EQ(qnDateOfAgeService(kBirth, kHire, 8, 0, 55.0, 10.0), -1);
    EXPECT_EQ(qnDateOfAgeService(kBirth, kHire, 0, 0, nan, 10.0), -1);
    // Targets that no date up to 31 December 9999 reaches.
    EXPECT_EQ(qnDateOfAge(D(9990, 1, 1), 0, 20.0), -1);
    EXPECT_EQ(qnDateOfAge(kBirth, 0, 1e9), -1);
    EXPECT_EQ(qnDateOfAge(kBirth, 0, std::numeric_limits<double>::infinity()), -1);
    EXPECT_EQ(qnDateOfPoints(kBirth, kHire, 0, 0, nan), -1);
    EXPECT_EQ(qnDateOfPoints(kBirth, kHire, 0, 0, 1e12), -1);
    // Reached on the last valid day itself is a success.
    EXPECT_EQ(qnDateOfAge(D(9989, 12, 31), 0, 10.0), qnMaxSerial);
}

TEST(DateSearch, DateOfDuration) {
    const std::int32_t asOf = D(2021, 1, 1);
    struct Case {
        const char* what;
        std::int32_t method;
        double duration;
        bool isAge;
        std::int32_t expected;
    } cases[] = {
        {"age 65 last birthday", 5, 65.0, true, D(1956, 1, 1)},
        {"age 65 elapsed days", 0, 65.0, true, D(1956, 1, 1)},
        {"age 65 nearest birthday", 4, 65.0, true, D(1956, 7, 2)},
        {"age 65.5 elapsed days", 0, 65.5, true, D(1955, 7, 3)},
        {"service 10.25 elapsed months", 1, 10.25, false, D(2010, 10, 1)},
        {"service 1 thousand hour rule", 13, 1.0, false, D(2020, 7, 9)},
        {"service 3 calendar whole years", 8, 3.0, false, D(2018, 1, 1)},
        {"zero", 0, 0.0, true, asOf},
        {"tiny", 0, 5e-11, true, asOf},
        {"negative", 3, -4.0, false, asOf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qnDateOfDuration(asOf, c.method, c.duration, c.isAge), c.expected);
    }
    // Reaching back before 1900 gives serials of 0 and below.
    EXPECT_EQ(qnDateOfDuration(400, 0, 1.5, true), -148);
}

// Implied start dates for many dates and durations: the latest start that
// gives the duration exactly, else the first start after those that exceed
// it. Either way the day before exceeds it and the result does not.
TEST(DateSearch, DateOfDurationInvertsTheMeasure) {
    const double durations[] = {0.25, 1.0, 9.75, 40.0, 64.5};
    for (std::int32_t asOf : {D(2019, 2, 28), D(2020, 2, 29), D(2021, 7, 31), D(2024, 12, 1)}) {
        for (double x : durations) {
            for (std::int32_t m : {0, 1, 2, 3}) {
                const std::int32_t r = qnDateOfDuration(asOf, m, x, true);
                EXPECT_GT(qnAgeByMethod(r - 1, asOf, m), x - 1e-12) << asOf << ' ' << x << ' ' << m;
                EXPECT_LE(qnAgeByMethod(r, asOf, m), x + 1e-12) << asOf << ' ' << x << ' ' << m;
            }
        }
    }
}

TEST(DateSearch, DateOfDurationChecksTheMethodBeforeUsingIt) {
    const std::int32_t asOf = D(2021, 1, 1);
    EXPECT_EQ(qnDateOfDuration(asOf, 8, 10.0, true), -1);
    EXPECT_EQ(qnDateOfDuration(asOf, 14, 10.0, false), -1);
    EXPECT_EQ(qnDateOfDuration(asOf, -3, 10.0, false), -1);
    EXPECT_EQ(qnDateOfDuration(asOf, 100000, 10.0, false), -1);
    EXPECT_NE(qnDateOfDuration(asOf, 8, 10.0, false), -1);
}

TEST(DateSearch, DateOfDurationBeyondTheCalendar) {
    // Both bounds meet at serial 1: the search still brackets the answer
    // rather than dividing by a zero-width bracket.
    const std::int32_t r = qnDateOfDuration(400, 0, 10.0, true);
    EXPECT_LT(r, 1);
    EXPECT_GT(qnAgeByMethod(r - 1, 400, 0), 10.0);
    EXPECT_LE(qnAgeByMethod(r, 400, 0), 10.0);
    EXPECT_EQ(qnDateOfDuration(400, 0, std::numeric_limits<double>::quiet_NaN(), true), 400);
    EXPECT_EQ(qnDateOfDuration(400, 0, 1e30, true), -1);
}

}  // namespace
