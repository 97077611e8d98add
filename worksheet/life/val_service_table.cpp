// qnValSvcTbl2: the valuation system's service table. The worksheet lays
// out one employee's future periods, each with its own ret/term table; this
// command runs the decrement model over them and returns either the list of
// possible decrements or the full working table with a summary by label.
#include <array>
#include <string>

#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "runtime/age_service.h"
#include "worksheet/common/exhibit_plumbing.h"
#include "worksheet/common/operands.h"
#include "worksheet/life/population_rows.h"
#include "worksheet/life/service_table_functions.h"
#include "worksheet/life/val_service_grid.h"

namespace qn::worksheet::life {
namespace {

constexpr int kCalendarMonths = 3;

double CoreRate(double age, double years, const char16_t* table, double valuationAge, double hireAge) {
    return addin::qnEntryPointTable.qn_etqx(age, years, table, valuationAge, hireAge);
}

const CXlOper kEmptyText{std::u16string_view()};

void WriteDecrementList(CXlOper& result, const GridModel& model, const CXlOper& grid) {
    int lines = 0;
    for (int j = 0; j < model.count; ++j) {
        const GridPeriod& p = model.periods[j];
        lines += (p.retTermProb > 0) + (p.disabilityProb > 0) + (p.deathProb > 0);
    }
    qnAllocResultArray(result, 8, lines + 1, kEmptyText);
    constexpr std::array<std::u16string_view, 8> headers = {u"Decrement",    u"Date of Dec", u"Age at Dec",
                                                            u"Service at Dec", u"Years to Dec", u"Prob(T)",
                                                            u"DecRate",      u"Prob(dec)"};
    for (int i = 0; i < 8; ++i) result.Cell(i, 0).SetString(headers[i]);
    int column = 1;
    for (int group = 0; group < 3; ++group) {
        for (int j = model.count - 1; j >= 0; --j) {
            const GridPeriod& p = model.periods[j];
            const double rate = group == 0 ? p.retTerm : group == 1 ? p.disability : p.mortality;
            const double probability = group == 0 ? p.retTermProb : group == 1 ? p.disabilityProb : p.deathProb;
            if (!(probability > 0)) continue;
            if (group == 0) result.Cell(0, column).AssignScalar(grid.Cell(j, 2));
            else result.Cell(0, column).SetString(group == 1 ? u"Disability" : u"Death");
            result.Cell(1, column).SetInt(p.decrementDate);
            result.Cell(2, column).SetNum(p.decrementAge);
            result.Cell(3, column).SetNum(qnServiceByMethod(model.dates.hire, p.decrementDate, kCalendarMonths));
            result.Cell(4, column).SetNum(qnServiceByMethod(model.dates.valuation, p.decrementDate, kCalendarMonths));
            result.Cell(5, column).SetNum(p.employed);
            result.Cell(6, column).SetNum(rate);
            result.Cell(7, column).SetNum(probability);
            ++column;
        }
    }
}

constexpr std::array<std::u16string_view, 17> kWorkingHeaders = {
    u"Start\nDate",          u"Decrement\nDate",           u"Ret/Term\nDescription",     u"Age on\nStart\nDate",
    u"Service on\nStart\nDate", u"Age on\nDecrement\nDate", u"Service on\nDecrement\nDate",
    u"Unadjusted\nRet/Term\nRate", u"Unadjusted\nDisability\nRate", u"Unadjusted\nMortality\nRate",
    u"Adjusted\nRet/Term\nRate",   u"Adjusted\nDisability\nRate",   u"Adjusted\nMortality\nRate",
    u"Probability\nEmployed",      u"Ret/Term\nProbability",        u"Disability\nProbability",
    u"Death\nProbability"};

// The summary: one row per retirement label, up to the first empty label,
// seven labels or the end of the range, whichever comes first.
void WriteSummary(CXlOper& result, const GridModel& model, const CXlOper& grid, const CXlOper& labels) {
    result.Cell(0, 6).SetString(u"Decrement");
    result.Cell(0, 7).SetString(u"P(Decrement)");
    result.Cell(0, 8).SetString(u"Table");
    const int rows = labels.GetRows();
    for (int i = 1; i <= 7 && i <= rows; ++i) {
        const CXlOper cell = labels.Cell(i - 1, 0);
        bool ok = false;
        const std::u16string label = cell.ToWString(&ok);
        if (cell.IsNil() || cell.IsMissing() || label.empty()) break;
        double probability = 0;
        if (label == u"Death") {
            probability = model.deathTotal;
        } else if (label == u"Disability") {
            probability = model.disabilityTotal;
        } else {
            for (int j = 0; j < model.count; ++j)
                if (grid.Cell(j, 2).ToWString(&ok) == label) probability += model.periods[j].retTermProb;
        }
        result.Cell(i, 6).SetString(std::u16string_view(label));
        result.Cell(i, 7).SetNum(probability);
        result.Cell(i, 8).AssignScalar(labels.Cell(i - 1, 1));
    }
}

void WriteWorkingTable(CXlOper& result, const GridModel& model, const CXlOper& grid, const CXlOper& labels) {
    qnAllocResultArray(result, model.count + 10, 17, kEmptyText);
    const GridDates& d = model.dates;
    result.Cell(0, 0).SetString(u"Service Table");
    constexpr std::array<std::u16string_view, 4> names = {u"DOB", u"DOH", u"Val Date", u"Delay Date"};
    const std::array<std::int32_t, 4> dates = {d.birth, d.hire, d.valuation, d.delay};
    for (int i = 0; i < 4; ++i) {
        result.Cell(i, 2).SetString(names[i]);
        result.Cell(i, 3).SetInt(dates[i]);
    }
    for (int i = 0; i < 17; ++i) result.Cell(9, i).SetString(kWorkingHeaders[i]);
    for (int j = 0; j < model.count; ++j) {
        const GridPeriod& p = model.periods[j];
        const int r = 10 + j;
        result.Cell(r, 0).AssignScalar(grid.Cell(j, 0));
        result.Cell(r, 1).SetInt(p.decrementDate);
        result.Cell(r, 2).AssignScalar(grid.Cell(j, 2));
        result.Cell(r, 3).SetNum(p.startAge);
        result.Cell(r, 4).SetNum(qnServiceByMethod(d.hire, p.startDate, kCalendarMonths));
        result.Cell(r, 5).SetNum(p.decrementAge);
        result.Cell(r, 6).SetNum(qnServiceByMethod(d.hire, p.decrementDate, kCalendarMonths));
        const std::array<double, 10> fields = {p.rawRetTerm,  p.rawDisability, p.rawMortality,   p.retTerm,
                                               p.disability,  p.mortality,     p.employed,       p.retTermProb,
                                               p.disabilityProb, p.deathProb};
        for (int i = 0; i < 10; ++i) result.Cell(r, 7 + i).SetNum(fields[i]);
    }
    WriteSummary(result, model, grid, labels);
}

}  // namespace

// A grid or range too small for what it claims to hold throws: the row's
// failure answer, #VALUE!, replaces a half-written table.
CXlOper* qnValSvcTbl2Impl(CXlOper& result, const CXlOper& TableGrid, short TableGridRows, const CXlOper& Tables,
                          const CXlOper& RetEligLbls, const CXlOper& ValDates, short /*DecrementTiming*/,
                          short TypeOfTables, short Request) {
    const CXlOper grid = qnCoercedValue(TableGrid), tables = qnCoercedValue(Tables);
    const CXlOper labels = qnCoercedValue(RetEligLbls), dates = qnCoercedValue(ValDates);
    GridModel model;
    const char16_t* message =
        qnRunGridModel({grid, TableGridRows, tables, dates, TypeOfTables}, &CoreRate, model);
    if (message) {
        result.SetString(message);
        return &result;
    }
    if (Request == 0) WriteDecrementList(result, model, grid);
    else WriteWorkingTable(result, model, grid, labels);
    return &result;
}

}  // namespace qn::worksheet::life

QN_WORKSHEET_FUNCTION(qnValSvcTbl2, qn::worksheet::life::kQnValSvcTbl2Row,
                      qn::worksheet::life::qnValSvcTbl2Impl)
