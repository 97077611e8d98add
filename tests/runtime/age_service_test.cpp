#include "runtime/age_service.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/serial_date.h"

namespace {

std::int32_t D(std::int32_t y, std::int32_t m, std::int32_t d) { return qnDateSerial(d, m, y); }

struct Case {
    const char* what;
    std::int32_t from, to, method;
    bool isAge;
    double expected;
};

TEST(AgeService, MeasuresByMethod) {
    const Case cases[] = {
        {"leap-day birth, day before anniversary", D(2000, 2, 29), D(2001, 2, 28), 0, true, 365.0 / 366.0},
        {"leap-day birth, 1 March", D(2000, 2, 29), D(2001, 3, 1), 0, true, 1.0},
        {"leap-day birth, monthiversary clamped", D(2000, 2, 29), D(2001, 2, 28), 1, true, 1.0},
        {"31 January to 29 February", D(2020, 1, 31), D(2020, 2, 29), 1, true, 1.0 / 12.0},
        {"31 January to 30 April", D(2020, 1, 31), D(2020, 4, 30), 1, true, 3.0 / 12.0},
        {"exact half year", D(1960, 1, 1), D(2020, 7, 2), 0, true, 60.5},
        {"exact half year rounds up", D(1960, 1, 1), D(2020, 7, 2), 4, true, 61.0},
        {"negative half year", D(2020, 7, 2), D(1960, 1, 1), 0, true, -60.5},
        {"negative half year rounds away from zero", D(2020, 7, 2), D(1960, 1, 1), 4, true, -61.0},
        {"age last birthday", D(1960, 6, 15), D(2020, 6, 14), 5, true, 59.0},
        {"age nearest month", D(1960, 6, 15), D(2020, 7, 1), 6, true, 60.0 + 1.0 / 12.0},
        {"age last month", D(1960, 6, 15), D(2020, 7, 14), 7, true, 60.0},
        // Across a year end the months' count comes out a rounding below a
        // whole (1.9999999999999996, 6.999999999999999) or a half
        // (3.4999999999999996): still two and seven whole months, and three
        // and a half rounding up.
        {"two whole months across a year end", D(2020, 11, 15), D(2021, 1, 15), 7, true, 2.0 / 12.0},
        {"seven whole months across a year end", D(2020, 6, 15), D(2021, 1, 15), 7, true, 7.0 / 12.0},
        {"whole months across a year end", D(2020, 6, 15), D(2021, 1, 15), 5, false, 7.0 / 12.0},
        {"three and a half months round up", D(2020, 11, 1), D(2021, 2, 15), 6, true, 4.0 / 12.0},
        {"three and a half months round up, service", D(2020, 11, 1), D(2021, 2, 15), 7, false, 4.0 / 12.0},
        {"calendar year fractions", D(2020, 7, 1), D(2021, 7, 1), 2, true, 181.0 / 365.0 + 184.0 / 366.0},
        {"calendar year fraction, same year", D(2021, 1, 1), D(2021, 7, 1), 2, false, 181.0 / 365.0},
        {"calendar month fraction, same month", D(2021, 4, 1), D(2021, 4, 16), 3, false, 15.0 / 360.0},
        {"calendar month fraction", D(2021, 1, 16), D(2021, 4, 16), 3, false,
         16.0 / (12 * 31) + 2.0 / 12.0 + 15.0 / (12 * 30)},
        {"whole years", D(2000, 3, 1), D(2010, 2, 28), 4, false, 9.0},
        {"whole months", D(2020, 1, 31), D(2020, 4, 29), 5, false, 2.0 / 12.0},
        {"round years", D(2000, 1, 1), D(2010, 7, 3), 6, false, 11.0},
        {"round months", D(2020, 1, 1), D(2020, 3, 17), 7, false, 3.0 / 12.0},
        {"calendar whole years", D(2020, 1, 2), D(2022, 1, 1), 8, false, 1.0},
        {"calendar whole years in one year", D(2020, 1, 1), D(2020, 12, 31), 8, false, 0.0},
        {"calendar whole years backwards", D(2022, 1, 1), D(2020, 1, 2), 8, false, -1.0},
        {"calendar whole months", D(2020, 1, 15), D(2020, 4, 10), 9, false, 2.0 / 12.0},
        {"calendar whole months from a first", D(2020, 1, 1), D(2020, 4, 1), 9, false, 3.0 / 12.0},
        {"calendar round years", D(2000, 7, 1), D(2010, 6, 30), 10, false, 9.0},
        {"calendar round months", D(2020, 1, 16), D(2020, 4, 15), 11, false, 2.0 / 12.0},
        {"coincident or next months", D(2020, 1, 2), D(2020, 4, 1), 12, false, 2.0 / 12.0},
        {"thousand hour rule", D(2019, 7, 1), D(2021, 6, 30), 13, false, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(qnElapsedByMethod(c.from, c.to, c.method, c.isAge), c.expected);
        if (c.isAge)
            EXPECT_DOUBLE_EQ(qnAgeByMethod(c.from, c.to, c.method), c.expected);
        else
            EXPECT_DOUBLE_EQ(qnServiceByMethod(c.from, c.to, c.method), c.expected);
    }
}

TEST(AgeService, EqualDatesGiveZeroForEveryMethod) {
    for (std::int32_t s : {1, 60, 61, D(2020, 2, 29), D(2021, 1, 1), D(2021, 7, 15)}) {
        for (std::int32_t m = 0; m < qnAgeMethodCount; ++m) EXPECT_EQ(qnAgeByMethod(s, s, m), 0.0) << s << ' ' << m;
        for (std::int32_t m = 0; m < qnServiceMethodCount; ++m)
            EXPECT_EQ(qnServiceByMethod(s, s, m), 0.0) << s << ' ' << m;
    }
    EXPECT_EQ(qnThousandHourService(D(2021, 3, 1), D(2021, 3, 1), 32874, true, 0, 1000, 2080), 0.0);
}

TEST(AgeService, CodesOutsideTheirKindGiveMinusOne) {
    const std::int32_t a = D(1960, 6, 15), b = D(2020, 1, 1);
    EXPECT_EQ(qnAgeByMethod(a, b, 8), -1.0);
    EXPECT_EQ(qnAgeByMethod(a, b, -1), -1.0);
    EXPECT_EQ(qnServiceByMethod(a, b, 14), -1.0);
    EXPECT_EQ(qnServiceByMethod(a, b, -1), -1.0);
    EXPECT_NE(qnServiceByMethod(a, b, 8), -1.0);
    EXPECT_FALSE(qnIsValidMethod(8, true));
    EXPECT_TRUE(qnIsValidMethod(8, false));
    EXPECT_FALSE(qnIsValidMethod(14, false));
    EXPECT_EQ(qnAgeMethodName(8), nullptr);
    EXPECT_EQ(qnServiceMethodName(-1), nullptr);
}

TEST(AgeService, DisplayTexts) {
    EXPECT_EQ(std::string(qnAgeMethodName(0)), "Elapsed days");
    EXPECT_EQ(std::string(qnAgeMethodName(4)), "Age nearest birthday");
    EXPECT_EQ(std::string(qnAgeMethodName(7)), "Age last month");
    EXPECT_EQ(std::string(qnServiceMethodName(3)), "Calendar elapsed months");
    EXPECT_EQ(std::string(qnServiceMethodName(12)), "Coincident with or next months");
    EXPECT_EQ(std::string(qnServiceMethodName(13)), "Thousand hour rule");
}

// Age 4 is service 6, age 5 service 4, age 6 service 7, age 7 service 5;
// the own functions agree with the dispatcher.
TEST(AgeService, SharedMeasuresAgreeAcrossKinds) {
    const std::int32_t pairs[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 6}, {5, 4}, {6, 7}, {7, 5}};
    const std::int32_t starts[] = {60, D(1960, 2, 29), D(1971, 1, 31), D(1985, 12, 16)};
    for (std::int32_t from : starts) {
        for (std::int32_t to = D(2019, 12, 20); to <= D(2021, 3, 10); to += 7) {
            for (const auto& p : pairs)
                ASSERT_EQ(qnAgeByMethod(from, to, p[0]), qnServiceByMethod(from, to, p[1])) << from << ' ' << to;
            ASSERT_EQ(qnAnniversaryYears(from, to), qnAgeByMethod(from, to, 0));
            ASSERT_EQ(qnCalendarRoundMonths(from, to), qnServiceByMethod(from, to, 11));
        }
    }
}

TEST(AgeService, RoundingVariants) {
    // The guarded rounding carries an exact half away from zero; the plain
    // half does too, and both agree away from the half.
    EXPECT_EQ(qnYearsRoundedHalf(D(1960, 1, 1), D(2020, 7, 2)), 61.0);
    EXPECT_EQ(qnYearsRoundedHalf(D(1960, 1, 1), D(2020, 7, 1)), 60.0);
    EXPECT_EQ(qnYearsRounded(D(1960, 1, 1), D(2020, 7, 1)), 60.0);
}

struct HourCase {
    std::int32_t needed, closeHours;
    bool flag;
    double expected;
};

TEST(AgeService, ThousandHourRule) {
    const std::int32_t from = D(2019, 7, 1), to = D(2021, 6, 30), anchor = D(2005, 1, 1);
    const HourCase cases[] = {
        {1000, 0, false, 3.0},       {1030, 0, false, 2.0},     {1100, 0, false, 1.0},
        {1030, 1020, true, -2000.0}, {1100, 1040, true, -1000.0}, {1030, 1050, true, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needed);
        EXPECT_EQ(qnThousandHourService(from, to, anchor, c.flag, c.closeHours, c.needed, 2080), c.expected);
    }
    // No plan-year start inside the span: one year or none, or flagged whole.
    const std::int32_t a = D(2021, 2, 1), b = D(2021, 9, 30);
    EXPECT_EQ(qnThousandHourService(a, b, anchor, false, 0, 1000, 2080), 1.0);
    EXPECT_EQ(qnThousandHourService(a, b, anchor, false, 0, 1500, 2080), 0.0);
    EXPECT_EQ(qnThousandHourService(a, b, anchor, true, 1200, 1500, 2080), -3000.0);
    // A plan year starting on 29 February begins on 1 March in other years.
    EXPECT_EQ(qnThousandHourService(D(2021, 3, 1), D(2023, 3, 1), D(2020, 2, 29), false, 0, 1000, 2080), 2.0);
}

}  // namespace
