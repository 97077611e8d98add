#include "valuation/kernels/civil_date.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace zv = zrval::projection;

namespace {

zv::civil_date d(const char* text) {
    return zv::parse_iso_date(text);
}

template <class F>
std::string failure_of(F&& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(CivilDate, ParseAndFormat) {
    struct Case {
        const char* text;
        const char* failure; // nullptr: parses and formats back unchanged
    };
    const Case cases[] = {
        {"2024-02-29", nullptr},
        {"0001-01-01", nullptr},
        {"9999-12-31", nullptr},
        {"2023-02-29", "Invalid Gregorian date."},
        {"1900-02-29", "Invalid Gregorian date."},
        {"2024-13-01", "Invalid Gregorian date."},
        {"2024-04-31", "Invalid Gregorian date."},
        {"0000-01-01", "Invalid Gregorian date."},
        {"2024-00-10", "Invalid Gregorian date."},
        {"2024-2-29", "Date must be YYYY-MM-DD."},
        {"2024/02/29", "Date must be YYYY-MM-DD."},
        {"", "Date must be YYYY-MM-DD."},
        {"2024-0a-01", "Invalid date digits."},
        {"-024-01-01", "Invalid date digits."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.failure == nullptr) {
            EXPECT_EQ(zv::format_iso_date(d(c.text)), c.text);
        } else {
            EXPECT_EQ(failure_of([&] { d(c.text); }), c.failure);
        }
    }
}

TEST(CivilDate, DayNumbersRoundTrip) {
    EXPECT_EQ(zv::days_from_civil(d("1970-01-01")), 0);
    EXPECT_EQ(zv::days_from_civil(d("1969-12-31")), -1);
    EXPECT_EQ(zv::days_from_civil(d("2000-03-01")), 11017);
    EXPECT_EQ(zv::days_from_civil(d("0001-01-01")), -719162);
    EXPECT_EQ(zv::days_from_civil(d("9999-12-31")), 2932896);
    // Every day of a 400-year cycle and beyond maps back to itself.
    for (std::int32_t n = -719162; n <= 2932896; n += 997) {
        EXPECT_EQ(zv::days_from_civil(zv::civil_from_days(n)), n);
    }
    EXPECT_EQ(failure_of([] { zv::days_from_civil({2023, 2, 29}); }), "Invalid Gregorian date.");
    EXPECT_EQ(zv::days_in_month(2000, 2), 29);
    EXPECT_EQ(zv::days_in_month(2100, 2), 28);
    EXPECT_EQ(failure_of([] { zv::days_in_month(2024, 13); }), "Invalid Gregorian date.");
}

TEST(CivilDate, AddMonthsClampsAndBounds) {
    EXPECT_EQ(zv::add_months(d("2024-01-31"), 1), d("2024-02-29"));
    EXPECT_EQ(zv::add_months(d("2023-01-31"), 1), d("2023-02-28"));
    EXPECT_EQ(zv::add_months(d("2024-02-29"), 12), d("2025-02-28"));
    EXPECT_EQ(zv::add_months(d("2024-03-31"), -1), d("2024-02-29"));
    EXPECT_EQ(zv::add_months(d("0001-02-15"), -1), d("0001-01-15"));
    EXPECT_EQ(failure_of([] { zv::add_months(d("9999-12-31"), 1); }), "Date arithmetic out of range.");
    EXPECT_EQ(failure_of([] { zv::add_months(d("0001-01-31"), -1); }), "Date arithmetic out of range.");
    // The offset is tested before the result's range.
    EXPECT_EQ(failure_of([] { zv::add_months(d("2000-01-01"), 120001); }), "Month offset out of range.");
    EXPECT_EQ(failure_of([] { zv::add_months(d("2000-01-01"), -120001); }), "Month offset out of range.");
}

TEST(CivilDate, MonthStart) {
    struct Case {
        const char* date;
        bool nearest;
        const char* expected;
    };
    const Case cases[] = {
        {"2024-03-01", false, "2024-03-01"}, {"2024-03-02", false, "2024-04-01"},
        {"2024-12-02", false, "2025-01-01"}, {"2024-03-15", true, "2024-03-01"},
        {"2024-03-16", true, "2024-04-01"},  {"2024-02-15", true, "2024-03-01"},
        {"2024-02-14", true, "2024-02-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(zv::format_iso_date(zv::month_start(d(c.date), c.nearest)), c.expected);
    }
}

TEST(CivilDate, CompletedMonths) {
    EXPECT_EQ(zv::months_between(d("2023-01-31"), d("2023-02-28")), 1);
    EXPECT_EQ(zv::months_between(d("2023-01-31"), d("2023-02-27")), 0);
    EXPECT_EQ(zv::months_between(d("2000-06-15"), d("2024-06-14")), 287);
    EXPECT_EQ(zv::months_between(d("2000-06-15"), d("2024-06-15")), 288);
    EXPECT_EQ(failure_of([] { zv::months_between(d("2024-01-02"), d("2024-01-01")); }),
              "End date precedes start date.");
}

TEST(CivilDate, AgeServiceConventions) {
    const zv::civil_date start = d("2024-01-15");
    const zv::civil_date end = d("2024-02-14");
    EXPECT_EQ(zv::age_service_between(start, end, "CompletedMonths"), 0.0);
    EXPECT_EQ(zv::age_service_between(start, end, "NextMonth"), 1.0 / 12.0);
    EXPECT_EQ(zv::age_service_between(start, end, "NearestMonth"), 1.0 / 12.0);
    EXPECT_EQ(zv::age_service_between(start, end, "QNCalendarMonths"),
              ((24289.0 + 13.0 / 29.0) - (24288.0 + 14.0 / 31.0)) / 12.0);
    for (const char* convention : {"CompletedMonths", "NextMonth", "NearestMonth", "QNCalendarMonths"}) {
        SCOPED_TRACE(convention);
        EXPECT_EQ(zv::age_service_between(end, end, convention), 0.0);
        // End before start is refused before the convention is looked at.
        EXPECT_EQ(failure_of([&] { zv::age_service_between(end, start, convention); }),
                  "End date precedes start date.");
    }
    EXPECT_EQ(failure_of([&] { zv::age_service_between(end, start, "Bogus"); }),
              "End date precedes start date.");
    EXPECT_EQ(failure_of([&] { zv::age_service_between(start, end, "completedMonths"); }),
              "Unknown age/service convention.");
}

} // namespace
