/*
 * Checks the calendar helpers on fixed cases: validity and day counts around the Unix epoch,
 * parsing by one pattern or by any pattern, pattern formatting of millisecond times, and serial
 * day numbers, with a manual clock fixing the current moment and the local offset.
 */
#include "runtime/date_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/clock.h"

namespace {

std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST(DateText, ValidityAndDayCounts) {
    // 1900 has no February 29 because it is divisible by 100 but not by 400, while 2000 is
    // divisible by 400.
    EXPECT_TRUE(qnDateIsValid({2024, 2, 29}));
    EXPECT_FALSE(qnDateIsValid({2023, 2, 29}));
    EXPECT_FALSE(qnDateIsValid({1900, 2, 29}));
    EXPECT_TRUE(qnDateIsValid({2000, 2, 29}));
    EXPECT_FALSE(qnDateIsValid({}));
    EXPECT_FALSE(qnDateIsValid({10000, 1, 1}));
    EXPECT_EQ(qnDaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(qnDaysFromCivil(1969, 12, 31), -1);
    // The 30 years from 1970 hold 7 leap days, making 10957 days, and adding January's 31 and
    // February 2000's 29 gives 11017.
    EXPECT_EQ(qnDaysFromCivil(2000, 3, 1), 11017);
    EXPECT_EQ(qnDaysTo({1900, 3, 1}, {1970, 1, 1}), 25508);
    EXPECT_EQ(qnDaysTo({1970, 1, 2}, {1970, 1, 1}), -1);
    // An invalid start date gives 0 rather than a count.
    EXPECT_EQ(qnDaysTo({1900, 2, 29}, {1970, 1, 1}), 0);
    for (std::int64_t days : {-719468LL, -1LL, 0LL, 11016LL, 2932896LL}) {
        qnDate d = qnCivilFromDays(days);
        EXPECT_EQ(qnDaysFromCivil(d.year, d.month, d.day), days);
    }
}

TEST(DateText, ParsingTable) {
    struct Case {
        std::u16string text, pattern;
        qnDate expected;
    } cases[] = {
        {u"12/31/2024", u"M/d/yyyy", {2024, 12, 31}},
        {u"1/5/2024", u"M/d/yyyy", {2024, 1, 5}},
        {u"2/30/2024", u"M/d/yyyy", {}},
        {u"12/31/24", u"M/d/yyyy", {}},
        {u"12/31/2024 ", u"M/d/yyyy", {}},
        {u"123/1/2024", u"M/d/yyyy", {}},
        {u"Sep 2024", u"MMM yyyy", {2024, 9, 1}},
        {u"sep 2024", u"MMM yyyy", {2024, 9, 1}},
        {u"September 2024", u"MMM yyyy", {}},
        {u"September 2024", u"MMMM yyyy", {2024, 9, 1}},
        {u"SEPTEMBER 2024", u"MMMM yyyy", {2024, 9, 1}},
        {u"Sept 2024", u"MMMM yyyy", {}},
        {u"31 Dec 2024", u"d MMM yyyy", {2024, 12, 31}},
        {u"Dec 31 2024", u"MMM d yyyy", {2024, 12, 31}},
        {u"31 Dec 2024", u"MMM d yyyy", {}},
        {u"31 December 2024", u"d MMMM yyyy", {2024, 12, 31}},
        {u"December 31 2024", u"MMMM d yyyy", {2024, 12, 31}},
        {u"Dec  31 2024", u"MMM d yyyy", {}},
        {u"Dec 2024x", u"MMM yyyy", {}},
        {u"", u"MMM yyyy", {}},
    };
    // Matching is exact: yyyy needs four digits, and trailing text or doubled spaces fail.
    // Impossible dates give an empty date. MMM takes only three-letter names and MMMM only full
    // ones, both ignoring case, and a pattern without d yields day 1.
    for (const auto& c : cases)
        EXPECT_EQ(qnDateFromString(c.text, c.pattern), c.expected) << Narrow(c.text) << " / " << Narrow(c.pattern);
}

TEST(DateText, TryingThePatternsInOrder) {
    EXPECT_EQ(qnDateFromAnyPattern(u"February 29 2023"), qnDate{});
    EXPECT_EQ(qnDateFromAnyPattern(u"February 29 2024"), (qnDate{2024, 2, 29}));
    // Surrounding and repeated whitespace, tabs included, is accepted here, though single-pattern
    // parsing rejects both.
    EXPECT_EQ(qnDateFromAnyPattern(u"  31   Dec\t2024 "), (qnDate{2024, 12, 31}));
    EXPECT_EQ(qnDateFromAnyPattern(u"6/15/2025"), (qnDate{2025, 6, 15}));
    EXPECT_EQ(qnDateFromAnyPattern(u"Dec 2024"), (qnDate{2024, 12, 1}));
}

TEST(DateText, FormattingTable) {
    struct Case {
        std::int64_t ms;
        std::u16string pattern, expected;
    } cases[] = {
        {0, u"yyyyMMdd_hhmmsszzz", u"19700101_000000000"},
        {0, u"MMM dd, yyyy hh:mm:ss:zzz ap", u"Jan 01, 1970 12:00:00:000 am"},
        {1709647387250, u"yyyyMMdd_hhmmsszzz", u"20240305_140307250"},
        {1709647387250, u"MMM dd, yyyy hh:mm:ss:zzz ap", u"Mar 05, 2024 02:03:07:250 pm"},
        {1709647387250, u"M/d/yy", u"3/5/yy"},
        {1709647387250, u"MMMM", u"Mar3"},
        {-1, u"yyyy-MM-dd hh:mm:ss.zzz", u"1969-12-31 23:59:59.999"},
        {43200000, u"hh ap", u"12 pm"},
        {-11644473600000, u"yyyy-MM-dd", u"1601-01-01"},
        {-11644473600001, u"yyyy-MM-dd", u""},
    };
    // With ap, hh is 12-hour, so hour 14 prints 02 pm and hour 0 prints 12 am. yy alone stays
    // literal, MMMM prints as MMM then M, and one millisecond before 1601-01-01 gives an empty
    // string.
    for (const auto& c : cases)
        EXPECT_EQ(qnDateTimeToString({c.ms, true}, c.pattern), c.expected) << c.ms << " " << Narrow(c.pattern);
}

TEST(DateText, LocalTimeComesFromTheClock) {
    // 2024-03-05 23:30 UTC, local time two hours ahead.
    qn::win::ManualClock clock(1709681400000LL, 2 * 3600000LL);
    qn::win::ScopedClock scoped(clock);
    EXPECT_EQ(qnCurrentMsecs(), 1709681400000LL);
    // The instant is 23:30 UTC on day 19787 after the epoch; the two-hour offset makes it 01:30 on
    // day 19788, and adding 25569 gives the serials 45356 and 45357 checked below.
    EXPECT_EQ(qnDateTimeToString({1709681400000LL, false}, u"yyyy-MM-dd hh:mm"), u"2024-03-06 01:30");
    EXPECT_EQ(qnDateTimeToString({1709681400000LL, true}, u"yyyy-MM-dd hh:mm"), u"2024-03-05 23:30");
    EXPECT_EQ(qnLocalDate(), (qnDate{2024, 3, 6}));
    EXPECT_EQ(qnTodaySerial(), 45357);
    EXPECT_DOUBLE_EQ(qnUtcSerialNow(), 45356.0 + 23.5 / 24.0);
    EXPECT_DOUBLE_EQ(qnLocalSerialNow(), 45357.0 + 1.5 / 24.0);
    EXPECT_NEAR(qnLocalSerialToUtc(45357.0), 45357.0 - 2.0 / 24.0, 1e-9);
    EXPECT_NEAR(qnUtcSerialToLocal(45357.0), 45357.0 + 2.0 / 24.0, 1e-9);
}

TEST(DateText, UnixMillisecondsToSerial) {
    EXPECT_EQ(qnUnixMsToSerial(0), 25569.0);
    EXPECT_EQ(qnUnixMsToSerial(43200000), 25569.5);
    EXPECT_EQ(qnUnixMsToSerial(-43200000), 25568.5);
    // The serial stays linear before the epoch: a day and a half earlier is 25569 - 1.5.
    EXPECT_EQ(qnUnixMsToSerial(-86400000 - 43200000), 25567.5);
}

}  // namespace
