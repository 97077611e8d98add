#include "runtime/date_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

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

// The rows: a target of 0 is reached on the start itself, under a
// rounding method as under the exact ones.
TEST(DateSearch, ATargetOfZeroIsReachedOnTheStart) {
    const std::int32_t start = 24365;  // 15 September 1966
    for (std::int32_t m = 0; m < qnAgeMethodCount; ++m) EXPECT_EQ(qnDateOfAge(start, m, 0.0), start) << m;
    for (std::int32_t m = 0; m < qnServiceMethodCount; ++m) EXPECT_EQ(qnDateOfService(start, m, 0.0), start) << m;
    // Age and service reached on their own starts; points at hire.
    EXPECT_EQ(qnDateOfAgeService(start, start + 400, 4, 6, 0.0, 0.0), start + 400);
    EXPECT_EQ(qnDateOfAgeServicePoints(start, start + 400, 4, 6, 0.0, 0.0, 100.0), start + 400);
    EXPECT_EQ(qnDateOfPoints(start, start + 400, 4, 6, 0.0), start + 400);
}

// Random starts over the whole range of dates (its ends among them), every
// method, targets near 0: no search answers a date before its start. The
// answer is the start itself when the start reaches the target (every
// measure is 0 there, so a target of 0 or less); otherwise the measure
// reaches the target at the answer and falls short on the day before.
TEST(DateSearch, NoSearchAnswersBeforeItsStart) {
    std::mt19937 random(110);
    std::uniform_int_distribution<std::int32_t> anyDate(1, qnMaxSerial);
    std::uniform_real_distribution<double> near0(-1.0, 1.5);
    const double fixed[] = {0.0, -0.0, 1e-13, 9.99e-13, 1e-12, 1e-9, 0.25, 0.5, 1.0, -1e-13, -0.5, -3.0};
    const std::int32_t edges[] = {1, 2, 59, 60, 61, qnMaxSerial - 400, qnMaxSerial - 1, qnMaxSerial};
    struct Search {
        bool isAge;
        std::int32_t methods;
    };
    const Search kinds[] = {{true, qnAgeMethodCount}, {false, qnServiceMethodCount}};
    int checked = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const std::int32_t start = trial < 8 ? edges[trial] : anyDate(random);
        for (int t = 0; t < 16; ++t) {
            const double x = t < 12 ? fixed[t] : near0(random);
            for (const Search& kind : kinds) {
                for (std::int32_t m = 0; m < kind.methods; ++m) {
                    const std::int32_t r = kind.isAge ? qnDateOfAge(start, m, x) : qnDateOfService(start, m, x);
                    const auto measure = [&](std::int32_t d) { return qnElapsedByMethod(start, d, m, kind.isAge); };
                    // Reached: within 1e-12 year of the target or beyond it.
                    const auto reached = [&](std::int32_t d) { return measure(d) > x - 1e-12; };
                    SCOPED_TRACE(::testing::Message() << (kind.isAge ? "age " : "service ") << start << ' ' << m
                                                      << ' ' << x << " -> " << r);
                    if (r == qnDateSearchFailed) {
                        // Only a target reached after 31 December 9999.
                        EXPECT_FALSE(reached(qnMaxSerial));
                        continue;
                    }
                    ++checked;
                    ASSERT_GE(r, start);
                    ASSERT_LE(r, qnMaxSerial);
                    EXPECT_TRUE(reached(r));
                    if (reached(start)) {
                        EXPECT_EQ(r, start);
                    } else {
                        EXPECT_FALSE(reached(r - 1));
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 100000);
}

// The combined searches keep to the same starts: age and service from
// their own, points from hire, and the earlier of both from hire.
TEST(DateSearch, CombinedSearchesNeverAnswerBeforeTheirStarts) {
    std::mt19937 random(1102);
    std::uniform_int_distribution<std::int32_t> anyDate(1, qnMaxSerial - 20000);
    std::uniform_int_distribution<std::int32_t> days(0, 3000);
    std::uniform_real_distribution<double> near0(-1.0, 1.5);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::int32_t birth = anyDate(random);
        const std::int32_t hire = birth + days(random);
        const std::int32_t am = trial % qnAgeMethodCount, sm = trial % qnServiceMethodCount;
        const double age = near0(random), service = near0(random), points = near0(random) * 5;
        SCOPED_TRACE(::testing::Message() << birth << ' ' << hire << ' ' << am << ' ' << sm << ' ' << age << ' '
                                          << service << ' ' << points);
        const std::int32_t both = qnDateOfAgeService(birth, hire, am, sm, age, service);
        EXPECT_GE(both, hire);
        EXPECT_EQ(both, std::max(qnDateOfAge(birth, am, age), qnDateOfService(hire, sm, service)));
        EXPECT_GE(qnDateOfPoints(birth, hire, am, sm, points), hire);
        EXPECT_GE(qnDateOfAgeServicePoints(birth, hire, am, sm, age, service, points), hire);
    }
}

// Points searches over random births and hires across the whole range of
// dates (its ends among them), every pair of methods, targets from a hair
// above the age at hire to beyond 31 December 9999: the answer is the hire
// date when the age at hire reaches the target (to within 1e-12); otherwise
// the points reach the target at the answer and fall short on the day
// before; -1 only when 31 December 9999 does not reach it. The points after
// hire never fall, so the day before is the whole of the check.
TEST(DateSearch, PointsSearchesAnswerFromTheHireDateUpTo9999) {
    std::mt19937 random(1181);
    std::uniform_int_distribution<std::int32_t> anyDate(1, qnMaxSerial);
    std::uniform_int_distribution<std::int32_t> days(0, 40000);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double hairs[] = {0.0, 1e-13, 5e-13, 9.99e-13, 1e-12, 2e-12, 1e-9};
    const std::int32_t edges[] = {1, 60, 61, qnMaxSerial - 40000, qnMaxSerial - 400, qnMaxSerial - 1, qnMaxSerial};
    int checked = 0, failed = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const std::int32_t birth = trial < 7 ? edges[trial] : anyDate(random);
        const std::int32_t hire = std::min<std::int32_t>(qnMaxSerial, birth + (trial % 3 == 0 ? 0 : days(random)));
        const std::int32_t am = trial % qnAgeMethodCount, sm = (trial / 2) % qnServiceMethodCount;
        const double ageAtHire = qnAgeByMethod(birth, hire, am);
        // Points the last valid day holds, so that some targets lie beyond it.
        const double most = ageAtHire + 2.0 * (qnMaxSerial - hire) / 365.0 + 4.0;
        for (int t = 0; t < 12; ++t) {
            const double x = t < 7 ? ageAtHire + hairs[t] : ageAtHire + unit(random) * (most - ageAtHire);
            const auto points = [&](std::int32_t d) {
                return qnAgeByMethod(birth, d, am) + qnServiceByMethod(hire, d, sm);
            };
            // Not yet reached while the target is 1e-12 or more above the points.
            const auto reached = [&](std::int32_t d) { return !(x >= points(d) + 1e-12); };
            const std::int32_t r = qnDateOfPoints(birth, hire, am, sm, x);
            SCOPED_TRACE(::testing::Message() << birth << ' ' << hire << ' ' << am << ' ' << sm << ' ' << x
                                              << " -> " << r);
            if (r == qnDateSearchFailed) {
                ++failed;
                EXPECT_FALSE(reached(qnMaxSerial));
                continue;
            }
            ++checked;
            ASSERT_GE(r, hire);
            ASSERT_LE(r, qnMaxSerial);
            EXPECT_TRUE(reached(r));
            if (reached(hire)) {
                EXPECT_EQ(r, hire);
            } else {
                EXPECT_FALSE(reached(r - 1));
            }
        }
    }
    EXPECT_GT(checked, 2000);
    EXPECT_GT(failed, 10);
}

// The combined search takes either way: age and service both reached, or
// the points. A placeholder target that nothing reaches (9999, or one past
// 31 December 9999) leaves the other side's date; no date only when neither
// side is reached. Checked against the measures themselves: at the answer
// one side is reached, on the day before (from the hire date on) neither.
TEST(DateSearch, AnUnreachedSideLeavesTheOther) {
    std::mt19937 random(1182);
    std::uniform_int_distribution<std::int32_t> anyDate(1, qnMaxSerial);
    std::uniform_int_distribution<std::int32_t> days(0, 20000);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int answered = 0, never = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const std::int32_t birth = anyDate(random);
        const std::int32_t hire = std::min<std::int32_t>(qnMaxSerial, birth + days(random));
        const std::int32_t am = trial % qnAgeMethodCount, sm = (trial / 3) % qnServiceMethodCount;
        const int placeholders = trial % 8;  // bits: age, service, points set to a placeholder
        // Age and service never reach these; points reach 9999 by the year
        // 7000 or so, 99999 never.
        const double placeholder = trial % 2 == 0 ? 9999.0 : 99999.0;
        const double age = placeholders & 1 ? placeholder : 20.0 + unit(random) * 60.0;
        const double service = placeholders & 2 ? placeholder : 1.0 + unit(random) * 40.0;
        const double pts = placeholders & 4 ? placeholder : 40.0 + unit(random) * 80.0;
        const auto both = [&](std::int32_t d) {
            return !(age >= qnAgeByMethod(birth, d, am) + 1e-12) &&
                   !(service >= qnServiceByMethod(hire, d, sm) + 1e-12);
        };
        const auto points = [&](std::int32_t d) {
            return !(pts >= qnAgeByMethod(birth, d, am) + qnServiceByMethod(hire, d, sm) + 1e-12);
        };
        const auto met = [&](std::int32_t d) { return both(d) || points(d); };
        const std::int32_t r = qnDateOfAgeServicePoints(birth, hire, am, sm, age, service, pts);
        SCOPED_TRACE(::testing::Message() << birth << ' ' << hire << ' ' << am << ' ' << sm << ' ' << age << ' '
                                          << service << ' ' << pts << " -> " << r);
        if (r == qnDateSearchFailed) {
            ++never;
            EXPECT_FALSE(met(qnMaxSerial));
            continue;
        }
        ++answered;
        ASSERT_GE(r, hire);
        EXPECT_TRUE(met(r));
        if (r > hire) {
            EXPECT_FALSE(met(r - 1));
        }
    }
    EXPECT_GT(answered, 1000);
    EXPECT_GT(never, 300);
}

// Born 15 March 1960, hired 1 June 2000: 85 points are reached on 23 October
// 2022 under calendar elapsed months (the stand-in service's defaults),
// whichever side holds the placeholder.
TEST(DateSearch, PlaceholderTargetsOfAPlan) {
    const std::int32_t birth = D(1960, 3, 15), hire = D(2000, 6, 1);
    const std::int32_t pointsDate = qnDateOfPoints(birth, hire, 3, 3, 85.0);
    EXPECT_EQ(pointsDate, 44858);
    EXPECT_EQ(qnDateOfAgeServicePoints(birth, hire, 3, 3, 9999.0, 0.0, 85.0), pointsDate);
    EXPECT_EQ(qnDateOfAgeServicePoints(birth, hire, 3, 3, 65.0, 9999.0, 85.0), pointsDate);
    EXPECT_EQ(qnDateOfAgeServicePoints(birth, hire, 3, 3, 65.0, 0.0, 9999.0), qnDateOfAge(birth, 3, 65.0));
    // 9999 points are reached in the year 6979; 99999 never are.
    EXPECT_EQ(qnDateOfAgeServicePoints(birth, hire, 3, 3, 9999.0, 9999.0, 99999.0), qnDateSearchFailed);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(qnDateOfAgeServicePoints(birth, hire, 3, 3, nan, 0.0, 85.0), qnDateSearchFailed);
    EXPECT_EQ(qnDateOfAgeServicePoints(birth, hire, 3, 3, 65.0, nan, 85.0), qnDateSearchFailed);
    EXPECT_EQ(qnDateOfAgeServicePoints(birth, hire, 3, 3, 65.0, 0.0, nan), qnDateSearchFailed);
    // A hair above the age at hire, under every service method, 8 and 9
    // among them (whose service reads -1 and -1/12 after the start).
    for (std::int32_t sm = 0; sm < qnServiceMethodCount; ++sm) {
        EXPECT_EQ(qnDateOfPoints(11353, 11353, 3, sm, 5e-13), 11353) << sm;
        EXPECT_EQ(qnDateOfPoints(73367, 73367, 6, sm, 5e-13), 73367) << sm;
    }
    EXPECT_EQ(qnDateOfPoints(36000, 36000, 3, 3, 1e-13), 36000);
    // Past 31 December 9999.
    EXPECT_EQ(qnDateOfPoints(2950000, 2950000, 3, 3, 100.0), qnDateSearchFailed);
    EXPECT_EQ(qnDateOfPoints(2957284, 2957658, 6, 1, 46.39), qnDateSearchFailed);
}

// A deferral counted in years from the valuation date may be negative (a
// deferral that ended in the past): its end is found before that date, the
// service read backwards reaching the years. From 0 up it ends on or after
// the valuation date, as the service searches do.
TEST(DateSearch, SignedServiceCountsBackForNegativeYears) {
    const std::int32_t v = D(2025, 1, 1);
    EXPECT_EQ(qnDateOfSignedService(v, 3, -2.0), D(2023, 1, 1));
    EXPECT_EQ(qnDateOfSignedService(v, 0, -0.5), D(2024, 7, 2));
    EXPECT_EQ(qnDateOfSignedService(v, 3, 2.0), D(2027, 1, 1));
    for (std::int32_t m = 0; m < qnServiceMethodCount; ++m) {
        EXPECT_EQ(qnDateOfSignedService(v, m, 0.0), v) << m;
        EXPECT_EQ(qnDateOfSignedService(v, m, 0.75), qnDateOfService(v, m, 0.75)) << m;
    }
    EXPECT_EQ(qnDateOfSignedService(v, 14, -2.0), qnDateSearchFailed);
}

// The implied start dates search backwards from the valuation date: they
// never answer a date after it, and a duration of 0 (or below 1e-10) is
// the valuation date itself, under every method.
TEST(DateSearch, ImpliedStartsNeverFollowTheValuationDate) {
    std::mt19937 random(1103);
    std::uniform_int_distribution<std::int32_t> anyDate(1, qnMaxSerial);
    std::uniform_real_distribution<double> near0(0.0, 1.5);
    const double fixed[] = {0.0, 1e-13, 9e-11, 1e-10, 1e-9, 0.25, 0.5, 1.0};
    for (int trial = 0; trial < 400; ++trial) {
        const std::int32_t asOf = trial < 3 ? std::array{1, 2, qnMaxSerial}[trial] : anyDate(random);
        for (int t = 0; t < 12; ++t) {
            const double x = t < 8 ? fixed[t] : near0(random);
            for (bool isAge : {true, false}) {
                for (std::int32_t m = 0; m < (isAge ? qnAgeMethodCount : qnServiceMethodCount); ++m) {
                    const std::int32_t r = qnDateOfDuration(asOf, m, x, isAge);
                    SCOPED_TRACE(::testing::Message() << asOf << ' ' << m << ' ' << x << ' ' << isAge);
                    EXPECT_LE(r, asOf);
                    if (x < 1e-10) {
                        EXPECT_EQ(r, asOf);
                    }
                }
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
    // Far targets that the calendar still reaches.
    EXPECT_EQ(qnDateOfAge(1, 0, 8000.0), D(9900, 1, 1));
    EXPECT_EQ(qnDateOfService(1, 0, 8099.0), D(9999, 1, 1));
    EXPECT_GT(qnDateOfPoints(1, 1, 0, 0, 16000.0), D(9899, 1, 1));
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
        // 3 July 1955 gives 65.4986, short of it; the day before 65.5014.
        {"age 65.5 elapsed days", 0, 65.5, true, D(1955, 7, 2)},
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
    EXPECT_EQ(qnDateOfDuration(400, 0, 1.5, true), -149);
}

// Implied start dates for many dates and durations: the latest start from
// which the duration is reached (to within 1e-12), so the result's duration
// reaches it and the day after's does not.
TEST(DateSearch, DateOfDurationInvertsTheMeasure) {
    const double durations[] = {0.25, 1.0, 9.75, 40.0, 64.5};
    for (std::int32_t asOf : {D(2019, 2, 28), D(2020, 2, 29), D(2021, 7, 31), D(2024, 12, 1)}) {
        for (double x : durations) {
            for (std::int32_t m : {0, 1, 2, 3}) {
                const std::int32_t r = qnDateOfDuration(asOf, m, x, true);
                EXPECT_GT(qnAgeByMethod(r, asOf, m), x - 1e-12) << asOf << ' ' << x << ' ' << m;
                EXPECT_LE(qnAgeByMethod(r + 1, asOf, m), x - 1e-12) << asOf << ' ' << x << ' ' << m;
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
    EXPECT_GE(qnAgeByMethod(r, 400, 0), 10.0);
    EXPECT_LT(qnAgeByMethod(r + 1, 400, 0), 10.0);
    EXPECT_EQ(qnDateOfDuration(400, 0, std::numeric_limits<double>::quiet_NaN(), true), 400);
    EXPECT_EQ(qnDateOfDuration(400, 0, 1e30, true), -1);
}

}  // namespace
