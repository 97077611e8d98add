// The valuation service table over a five-period grid, with rates from a
// small fixed lookup: the model, the fixed decrement date, the certain
// decrement, the two result shapes and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/quennex.h"
#include "worksheet/life/service_table_functions.h"
#include "worksheet/life/val_service_grid.h"

namespace {

using namespace qn::worksheet::life;

// Yearly rates scaled by the period length: T 0.1, R 0.5, D 0.01, M 0.02.
double FixedRate(double, double years, const char16_t* table, double, double) {
    const std::u16string name(table);
    if (name == u"T") return 0.1 * years;
    if (name == u"R") return 0.5 * years;
    if (name == u"Big") return 0.9 * years;
    if (name == u"D") return 0.01 * years;
    if (name == u"M") return 0.02 * years;
    if (name == u"Bad") return -2000;
    return 0;
}

constexpr std::int32_t kStarts[] = {45658, 46023, 46388, 46753, 47119};  // 1 January 2025..2029

// Five yearly periods: Term, Term, Term, Ret, Ret.
CXlOper Grid(std::vector<std::u16string> tables = {u"T", u"T", u"T", u"R", u"R"}, int rows = 5) {
    CXlOper grid;
    grid.AllocArray(rows, 5);
    for (int j = 0; j < rows; ++j) {
        grid.Cell(j, 0).SetNum(kStarts[j]);
        grid.Cell(j, 1).SetNum(kStarts[j] + 181);
        grid.Cell(j, 2).SetString(j < 3 ? u"Term" : u"Ret");
        grid.Cell(j, 3).SetString(std::u16string_view(tables[j]));
        grid.Cell(j, 4).SetNum(0);
    }
    return grid;
}

CXlOper Column(const std::vector<CXlOper>& cells) {
    CXlOper column;
    column.AllocArray(static_cast<int>(cells.size()), 1);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) column.Cell(i, 0).AssignScalar(cells[i]);
    return column;
}

CXlOper Tables(std::u16string_view disability, std::u16string_view mortality) {
    CXlOper nil;
    nil.SetNil();
    return Column({nil, nil, nil, nil, CXlOper(disability), CXlOper(mortality)});
}

// Valuation 1 January 2025, born 1 July 1984, hired 1 July 2014.
CXlOper Dates(double fixed = 0) {
    return Column({CXlOper(45658.0), CXlOper(45700.0), CXlOper(30864.0), CXlOper(41821.0), CXlOper(fixed)});
}

GridModel RunGrid(const CXlOper& grid, const CXlOper& tables, const CXlOper& dates, int type = 0, int rows = 5) {
    GridModel model;
    const char16_t* message = qnRunGridModel({grid, rows, tables, dates, type}, &FixedRate, model);
    EXPECT_EQ(message, nullptr);
    return model;
}

TEST(ValServiceGrid, AssociatedRatesAndACertainLastPeriod) {
    const GridModel m = RunGrid(Grid(), Tables(u"D", u"M"), Dates());
    const GridPeriod& first = m.periods[0];
    EXPECT_DOUBLE_EQ(first.startAge, 40.5);
    EXPECT_NEAR(first.retTerm, 0.995 * 0.1 * 0.99, 1e-15);
    EXPECT_NEAR(first.disability, 0.95 * 0.01 * 0.99, 1e-15);
    EXPECT_NEAR(first.mortality, 0.95 * 0.02 * 0.995, 1e-15);
    EXPECT_NEAR(m.periods[1].employed, 1 - first.retTerm - first.disability - first.mortality, 1e-15);
    const GridPeriod& last = m.periods[4];
    EXPECT_EQ(last.retTerm, 1);
    EXPECT_EQ(last.disability, 0);
    EXPECT_DOUBLE_EQ(last.retTermProb, last.employed);
    EXPECT_NEAR(m.periods[5].employed, 0, 1e-15);
    double total = 0;
    for (int j = 0; j < 5; ++j) total += m.periods[j].retTermProb + m.periods[j].disabilityProb + m.periods[j].deathProb;
    EXPECT_NEAR(total, 1, 1e-14);
}

TEST(ValServiceGrid, FixedDateTakesEveryoneInItsPeriod) {
    const std::int32_t fixed = kStarts[1] + 100;
    const GridModel m = RunGrid(Grid(), Tables(u"D", u"M"), Dates(fixed));
    EXPECT_EQ(m.periods[0].rawRetTerm, 0);
    EXPECT_EQ(m.periods[0].rawMortality, 0);  // no disability or death with a fixed date
    EXPECT_EQ(m.periods[1].retTermProb, 1);
    EXPECT_EQ(m.periods[1].decrementDate, fixed);
    for (int j = 2; j < 5; ++j) EXPECT_EQ(m.periods[j].retTermProb, 0) << j;
    EXPECT_EQ(m.dates.delay, 45700);  // the earlier of the delay date and the fixed date
}

TEST(ValServiceGrid, CertainTableAndScaling) {
    const GridModel certain = RunGrid(Grid({u"T", u"T", u"!now", u"R", u"R"}), Tables(u"D", u"M"), Dates());
    const GridPeriod& p = certain.periods[2];
    EXPECT_NEAR(p.retTerm, 1 - p.disability - p.mortality, 1e-15);
    EXPECT_NEAR(certain.periods[3].employed, 0, 1e-15);
    EXPECT_EQ(certain.periods[4].retTerm, 0);  // nobody left for the last period
    // Multiple-decrement probabilities adding to more than 1 are scaled to 1.
    const GridModel scaled = RunGrid(Grid({u"Big", u"T", u"T", u"R", u"R"}), Tables(u"Big", u"M"), Dates(), 1);
    EXPECT_NEAR(scaled.periods[0].retTerm, 0.9 / 1.82, 1e-15);
    EXPECT_NEAR(scaled.periods[0].mortality, 0.02 / 1.82, 1e-15);
    EXPECT_NEAR(scaled.periods[1].employed, 0, 1e-15);
}

TEST(ValServiceGrid, Refusals) {
    GridModel model;
    const CXlOper grid = Grid(), tables = Tables(u"D", u"M"), dates = Dates();
    for (int rows : {-1, 100})
        EXPECT_EQ(std::u16string_view(qnRunGridModel({grid, rows, tables, dates, 0}, &FixedRate, model)),
                  u"Number of rows in table grid must be between 0 and 99.");
    struct Case {
        CXlOper grid, tables;
        std::u16string_view message;
    } cases[] = {
        {Grid(), Tables(u"Bad", u"M"), u"Error using disability table."},
        {Grid(), Tables(u"D", u"Bad"), u"Error using pre-retirement mortality table."},
        {Grid({u"T", u"Bad", u"T", u"R", u"R"}), Tables(u"D", u"M"), u"Error using termination or retirement table."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string_view(qnRunGridModel({c.grid, 5, c.tables, dates, 0}, &FixedRate, model)),
                  c.message);
}

// The bodies below make no table lookup: "!" tables and no disability or
// mortality table.
const std::vector<std::u16string> kNoLookups = {u"", u"", u"", u"", u"!"};

CXlOper Labels(int rows) {
    CXlOper labels;
    labels.AllocArray(rows, 2);
    const std::u16string_view names[] = {u"Ret", u"Term", u"Death"};
    for (int i = 0; i < rows; ++i) {
        labels.Cell(i, 0).SetString(names[i % 3]);
        labels.Cell(i, 1).SetString(u"table");
    }
    return labels;
}

TEST(ValServiceTable, DecrementListAndWorkingTable) {
    CXlOper result;
    const CXlOper grid = Grid(kNoLookups), tables = Tables(u"", u""), dates = Dates(), labels = Labels(2);
    qnValSvcTbl2Impl(result, grid, 5, tables, labels, dates, 0, 0, 0);
    ASSERT_EQ(result.GetRows(), 8);
    EXPECT_EQ(result.GetCols(), 2);  // one line: everyone retires in the last period
    EXPECT_EQ(result.Cell(7, 0).ToWString(), u"Prob(dec)");
    EXPECT_EQ(result.Cell(0, 1).ToWString(), u"Ret");
    EXPECT_EQ(result.Cell(7, 1).ToDouble(), 1);

    qnValSvcTbl2Impl(result, grid, 5, tables, labels, dates, 0, 0, 1);
    ASSERT_EQ(result.GetRows(), 15);
    EXPECT_EQ(result.GetCols(), 17);
    EXPECT_EQ(result.Cell(9, 0).ToWString(), u"Start\nDate");
    EXPECT_EQ(result.Cell(9, 16).ToWString(), u"Death\nProbability");
    EXPECT_EQ(result.Cell(14, 14).ToDouble(), 1);
    // The summary ends at the last row of a label range that has no empty row.
    EXPECT_EQ(result.Cell(1, 6).ToWString(), u"Ret");
    EXPECT_EQ(result.Cell(1, 7).ToDouble(), 1);
    EXPECT_EQ(result.Cell(2, 6).ToWString(), u"Term");
    EXPECT_EQ(result.Cell(2, 7).ToDouble(), 0);
    EXPECT_EQ(result.Cell(3, 6).ToWString(), u"");

    // An empty grid: headers alone, or the ten-row working table.
    qnValSvcTbl2Impl(result, grid, 0, tables, labels, dates, 0, 0, 0);
    EXPECT_EQ(result.GetCols(), 1);
    qnValSvcTbl2Impl(result, grid, 0, tables, labels, dates, 0, 0, 1);
    EXPECT_EQ(result.GetRows(), 10);
}

TEST(ValServiceTable, ShortRangesAreErrorsNotPartialTables) {
    CXlOper result;
    const CXlOper tables = Tables(u"", u""), dates = Dates(), labels = Labels(2);
    // The read past the range throws; the row's failure answer, #VALUE!,
    // then replaces the result in the frame.
    EXPECT_THROW(qnValSvcTbl2Impl(result, Grid(kNoLookups, 3), 5, tables, labels, dates, 0, 0, 1),
                 CXlOutOfRangeException);
    CXlOper fourDates = Column({CXlOper(45658.0), CXlOper(45700.0), CXlOper(30864.0), CXlOper(41821.0)});
    EXPECT_THROW(qnValSvcTbl2Impl(result, Grid(kNoLookups), 5, tables, labels, fourDates, 0, 0, 1),
                 CXlOutOfRangeException);
    qnValSvcTbl2Impl(result, Grid(kNoLookups), 120, tables, labels, dates, 0, 0, 1);
    EXPECT_EQ(result.ToWString(), u"Number of rows in table grid must be between 0 and 99.");
}

}  // namespace
