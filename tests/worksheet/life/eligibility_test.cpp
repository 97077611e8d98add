// EligibilityDate on small criteria ranges, and how the windows of several
// conditions are combined.
#include <gtest/gtest.h>

#include "tests/worksheet/life/test_values.h"
#include "worksheet/life/date_functions.h"
#include "worksheet/life/eligibility_windows.h"

namespace {

using namespace life_test;
using namespace qn::worksheet::life;

constexpr double kDob = 22082;     // 15 June 1960
constexpr double kHire = 40238;    // 1 March 2010
constexpr double kValuation = 45658;  // 1 January 2025
// Serials used as window bounds.
constexpr int kJan2020 = 43831, kDec2021 = 44561, kJan2021 = 44197, kDec2022 = 44926;

// A criteria range: rows of cells, nullptr-free; use Nil() for an empty cell.
CXlOper Range(const std::vector<std::vector<CXlOper>>& rows) {
    CXlOper range;
    range.AllocArray(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            range.Cell(static_cast<int>(r), static_cast<int>(c)).AssignScalar(rows[r][c]);
    return range;
}

std::string Eligibility(const CXlOper& range, const CXlOper& group = Missing(), double dob = kDob,
                        double doh = kHire) {
    return Body([&](CXlOper& r) { return EligibilityDateImpl(r, dob, doh, kValuation, group, range); });
}

const CXlOper E = Nil();

TEST(EligibilityDate, RowsOfConditions) {
    const CXlOper age65 = Range({{Num(65), E, E}});
    struct Case {
        const char* what;
        std::string shown, expected;
    } cases[] = {
        // Age 65 under the default method (calendar elapsed months): 15 June 2025, open.
        {"age only", Eligibility(age65), "45823"},
        {"two columns", Eligibility(Range({{Num(65), E}})), "\"Must be 3-10 columns.  See required format.\""},
        {"eleven columns",
         Eligibility(Range({{Num(65), E, E, E, E, E, E, E, E, E, E}})),
         "\"Must be 3-10 columns.  See required format.\""},
        {"points with age only", Eligibility(Range({{Num(55), E, Num(80)}})),
         "\"If points is provided with either age or service, the BOTH age and service must be provided.\""},
        {"points with service only", Eligibility(Range({{E, Num(5), Num(80)}})),
         "\"If points is provided with either age or service, the BOTH age and service must be provided.\""},
        {"no targets: never", Eligibility(Range({{E, E, E}})), "219148"},
        {"hired on or after a later date", Eligibility(Range({{Num(65), E, E, E, Num(kHire + 1)}})), "219148"},
        {"hired on or before a later date", Eligibility(Range({{Num(65), E, E, E, E, Num(kHire + 1)}})),
         "45823"},
        {"service from a start column", Eligibility(Range({{E, Num(1), E, Num(45292)}})), "45658"},
        {"not before a later date", Eligibility(Range({{Num(65), E, E, E, E, E, E, E, Num(46000)}})), "46000"},
        {"met before a cut-off: never", Eligibility(Range({{Num(65), E, E, E, E, E, E, Num(45823)}})), "219148"},
        {"window ended before valuation", Eligibility(Range({{Num(50), E, E, E, E, E, E, E, E, Num(45000)}})),
         "219148"},
        {"met after its window's end", Eligibility(Range({{Num(65), E, E, E, E, E, E, E, E, Num(45800)}})),
         "219148"},
        {"DOB after DOH", Eligibility(age65, Missing(), kHire, kDob), "#VALUE!"},
        {"omitted range", Eligibility(Missing()), "#VALUE!"},
        // A search that does not settle fails its row; it is never a date of -1.
        {"unreachable age fails its row", Eligibility(Range({{Num(9000), E, E}, {Num(70), E, E}})), "47649"},
        {"only a failed row: never", Eligibility(Range({{Num(9000), E, E}})), "219148"},
        // A placeholder on either side of age-and-service-or-points leaves
        // the other side (85 points on 23 October 2022, age 65 alone on
        // 15 June 2025); never only when neither side is reached.
        {"placeholder age, points reached", Eligibility(Range({{Num(9999), Num(0), Num(85)}}), Missing(), 21990,
                                                        36678), "44858"},
        {"placeholder service, points reached", Eligibility(Range({{Num(65), Num(9999), Num(85)}}), Missing(),
                                                            21990, 36678), "44858"},
        {"placeholder points, age reached", Eligibility(Range({{Num(65), Num(0), Num(9999)}})), "45823"},
        // (9999 points are reached in the year 7000 or so; 99999 never.)
        {"placeholders on both sides: never", Eligibility(Range({{Num(9999), Num(0), Num(99999)}})), "219148"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;
}

// A plan's placeholder of 9999 on every side ("not this way") is reached,
// if at all, thousands of years on: never, as is any target first reached
// after 1 January 2500.
TEST(EligibilityDate, PlaceholdersOnEverySideAreNeverMet) {
    for (const auto& row : std::vector<std::vector<CXlOper>>{{Num(9999), Num(9999), Num(9999)},
                                                             {Num(9999), Num(0), Num(9999)},
                                                             {E, E, Num(9999)},
                                                             {Num(9999), E, E},
                                                             {E, Num(9999), E}})
        EXPECT_EQ(Eligibility(Range({row}), Missing(), 21990, 36678), "219148");
    // The same rows beside a row that is met leave its date.
    EXPECT_EQ(Eligibility(Range({{Num(9999), Num(9999), Num(9999)}, {Num(65), E, E}})), "45823");
}

// The date cells of a row (columns 4, 5, 6, 8, 9 and 10) are read by the
// date rule: a serial from 1 to 2958465, its fraction dropped; any other
// number answers #VALUE!, as a date argument does.
TEST(EligibilityDate, DateCellsAreHeldToTheDateRule) {
    constexpr int kDateColumns[] = {3, 4, 5, 7, 8, 9};  // 0-based
    for (const int column : kDateColumns) {
        const auto row = [&](double date) {
            std::vector<CXlOper> cells(10, E);
            cells[0] = Num(65);
            cells[1] = Num(10);
            cells[column] = Num(date);
            return Range({cells});
        };
        SCOPED_TRACE("column " + std::to_string(column + 1));
        for (const double notADate : {0.0, -1.0, 0.5, 2958466.0, 3000000.0, -0.5})
            EXPECT_EQ(Eligibility(row(notADate)), "#VALUE!") << notADate;
        // A date (its fraction dropped), at either end of the range, answers.
        for (const double date : {1.0, 45658.75, 2958465.0}) EXPECT_NE(Eligibility(row(date)), "#VALUE!") << date;
    }
    // Fractions of a day are dropped: hired on 1 March 2010 is hired "on or
    // after" 1 March 2010 at noon, and service counts from the whole day.
    EXPECT_EQ(Eligibility(Range({{Num(65), E, E, E, Num(kHire + 0.5)}})), "45823");
    EXPECT_EQ(Eligibility(Range({{E, Num(1), E, Num(45292.9)}})),
              Eligibility(Range({{E, Num(1), E, Num(45292)}})));
    // A row skipped for want of targets reads no cell.
    EXPECT_EQ(Eligibility(Range({{E, E, E, Num(0)}, {Num(65), E, E, E}})), "45823");
}

// A row's date columns (4, 5, 6, 8, 9 and 10) with an empty text (a
// formula's blank, ""), a date past 1 January 2500 (219148, the searches'
// "never") and a limit that fails. An empty text is an empty cell; a row
// its hire limits or its cut-off leave never met is never met, whatever its
// "not before" date; eligible only from 1 January 2500 on is never eligible;
// an end past it leaves the window open. Age 65 with 10 years of service:
// 15 June 2025 (45823); born 15 March 1960 and hired 1 June 2000, age 65 on
// 15 March 2025 (45731).
TEST(EligibilityDate, DateColumnsWithEmptyTextDatesPast2500AndFailingLimits) {
    constexpr double kNever = 219148;
    struct Case {
        const char* what;
        std::vector<std::pair<int, CXlOper>> cells;  // 1-based column, cell
        std::string expected;
        double dob = kDob, doh = kHire;
    } cases[] = {
        {"empty text: service start", {{4, Text(u"")}}, "45823"},
        {"empty text: hired on or after", {{5, Text(u"")}}, "45823"},
        {"empty text: hired on or before", {{6, Text(u"")}}, "45823"},
        {"empty text: met before", {{8, Text(u"")}}, "45823"},
        {"empty text: not before", {{9, Text(u"")}}, "45823"},
        {"empty text: window end", {{10, Text(u"")}}, "45823"},
        {"empty text in every date column",
         {{4, Text(u"")}, {5, Text(u"")}, {6, Text(u"")}, {8, Text(u"")}, {9, Text(u"")}, {10, Text(u"")}},
         "45823"},
        {"empty text beside a met-before date", {{8, Num(45823)}, {9, Text(u"")}}, "219148"},
        {"a blank that is no empty text is no date", {{9, Text(u" ")}}, "#VALUE!"},
        {"past 2500: service start", {{4, Num(230000)}}, "219148"},
        {"past 2500: hired on or after", {{5, Num(230000)}}, "219148"},
        {"past 2500: hired on or before", {{6, Num(230000)}}, "45823"},
        {"past 2500: met before", {{8, Num(230000)}}, "45823"},
        {"past 2500: not before", {{9, Num(230000)}}, "219148"},
        {"the day before 2500: not before", {{9, Num(kNever - 1)}}, "219147"},
        {"1 January 2500: not before", {{9, Num(kNever)}}, "219148"},
        {"the day after: not before", {{9, Num(kNever + 1)}}, "219148"},
        {"the last date: not before", {{9, Num(2958465)}}, "219148"},
        {"past 2500: window end", {{10, Num(230000)}}, "45823"},
        {"past 2500: window end, a later start", {{9, Num(46000)}, {10, Num(230000)}}, "46000"},
        {"hired after its limit, a not-before date", {{5, Num(kHire + 1)}, {9, Num(46000)}}, "219148"},
        {"hired after its limit, not before past 2500", {{5, Num(kHire + 1)}, {9, Num(230000)}}, "219148"},
        {"hired before its limit, a not-before date", {{6, Num(kHire - 1)}, {9, Num(46000)}}, "219148"},
        {"met after its cut-off, a not-before date", {{8, Num(45000)}, {9, Num(46000)}}, "219148"},
        {"met after its cut-off, not before past 2500", {{8, Num(40000)}, {9, Num(230000)}}, "219148"},
        {"met after its window's end, a not-before date", {{9, Num(45000)}, {10, Num(45800)}}, "219148"},
        {"not before after its window's end", {{9, Num(46000)}, {10, Num(45900)}}, "219148"},
        {"a window ending the day before the valuation", {{2, E}, {1, Num(40)}, {10, Num(kValuation - 1)}},
         "219148"},
        {"a window ending on the valuation date", {{2, E}, {1, Num(40)}, {10, Num(kValuation)}},
         "{36692,45658;36692,45658}"},
        {"met before its cut-off, a not-before date", {{8, Num(46000)}, {9, Num(45900)}}, "45900"},
        {"age only, cut-off failing, not before 230000", {{2, E}, {8, Num(40000)}, {9, Num(230000)}}, "219148",
         21990, 36678},
        {"age only, empty text not before", {{2, E}, {9, Text(u"")}}, "45731", 21990, 36678},
    };
    for (const Case& c : cases) {
        std::vector<CXlOper> row(10, E);
        row[0] = Num(65);
        row[1] = Num(10);
        for (const auto& [column, cell] : c.cells) row[static_cast<std::size_t>(column - 1)] = cell;
        EXPECT_EQ(Eligibility(Range({row}), Missing(), c.dob, c.doh), c.expected) << c.what;
    }
}

// Over a range of cells, a window never starts after 1 January 2500, nor
// ends after it: an end past it shows as the open end.
TEST(EligibilityDate, WindowsStayWithin2500) {
    // Age 40 was met long ago; "not before" and "window end" make the window.
    const auto row = [](double notBefore, double end) {
        return std::vector<CXlOper>{Num(40), E, E, E, E, E, E, E, Num(notBefore), Num(end)};
    };
    EXPECT_EQ(Eligibility(Range({row(46000, 230000), row(45700, 45800)})), "{46000,219148;45700,45800}");
    EXPECT_EQ(Eligibility(Range({row(230000, 240000), row(45700, 45800)})), "{45700,45800;45700,45800}");
    EXPECT_EQ(Eligibility(Range({row(219148, 240000), row(45700, 45800)})), "{45700,45800;45700,45800}");
    EXPECT_EQ(Eligibility(Range({row(219147, 240000), row(45700, 45800)})), "{219147,219148;45700,45800}");
}

TEST(EligibilityDate, GroupsAreTrimmedAndUpperCased) {
    const CXlOper range = Range({{Num(65), E, E, E, E, E, Text(u"  hourly ")}});
    EXPECT_EQ(Eligibility(range, Text(u"Hourly")), "45823");
    EXPECT_EQ(Eligibility(range, Text(u"HOURLY")), "45823");
    EXPECT_EQ(Eligibility(range, Num(1)), "219148");
    EXPECT_EQ(Eligibility(range, Missing()), "219148");
    EXPECT_EQ(Eligibility(Range({{Num(65), E, E, E, E, E, Num(1)}}), Num(1)), "45823");
}

TEST(EligibilityDate, WindowsAreMergedOrListed) {
    // Age 40 was met long ago; "not before" and "window end" make the window.
    const auto window = [](int from, int to) {
        return std::vector<CXlOper>{Num(40), E, E, E, E, E, E, E, Num(from), Num(to)};
    };
    constexpr int kJun2025 = 45809, kDec2026 = 46387, kJan2026 = 46023, kDec2027 = 46752, kJan2027 = 46388;
    EXPECT_EQ(Eligibility(Range({window(kJun2025, kDec2026), window(kJan2026, kDec2027)})),
              "{45809,46752;45809,46752}");
    EXPECT_EQ(Eligibility(Range({window(kJun2025, kDec2026), window(kJan2027, kDec2027)})),
              "{45809,46387;46388,46752}");  // touching windows stay apart
    std::vector<std::vector<CXlOper>> many(65, std::vector<CXlOper>{Num(65), E, E});
    EXPECT_EQ(Eligibility(Range(many)), "\"Too many conditions\"");
    many.pop_back();
    EXPECT_EQ(Eligibility(Range(many)), "45823");
}

TEST(EligibilityWindows, Combine) {
    using W = EligibilityWindow;
    constexpr int N = kNeverDate;
    struct Case {
        const char* what;
        std::vector<W> in, out;
    } cases[] = {
        {"none", {}, {{N, N}}},
        {"all open: the earliest", {{500, N}, {300, N}}, {{300, N}}},
        {"one", {{kJan2020, kDec2021}}, {{kJan2020, kDec2021}}},
        {"overlapping", {{kJan2020, kDec2021}, {kJan2021, kDec2022}}, {{kJan2020, kDec2022}}},
        {"the later one first", {{kJan2021, kDec2022}, {kJan2020, kDec2021}}, {{kJan2020, kDec2022}}},
        {"touching stay apart", {{100, 199}, {200, 300}}, {{100, 199}, {200, 300}}},
        {"grown windows absorb later ones", {{100, 200}, {150, 400}, {350, 500}}, {{100, 500}}},
        // One forward pass: a window passed over before the first grew is not compared again.
        {"one pass", {{100, 200}, {300, 400}, {150, 350}}, {{100, 350}, {300, 400}}},
        {"an open window among ended ones", {{100, 200}, {150, N}}, {{100, N}}},
    };
    for (const Case& c : cases) EXPECT_EQ(CombineEligibilityWindows(c.in), c.out) << c.what;
}

}  // namespace
