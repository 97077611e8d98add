// The valuation service table's decrement model, period by period.
#include "worksheet/life/val_service_grid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/age_service.h"
#include "worksheet/common/operands.h"
#include "worksheet/common/text_helpers.h"

namespace qn::worksheet::life {
namespace {

constexpr int kCalendarMonths = 3;
constexpr char16_t kRowsText[] = u"Number of rows in table grid must be between 0 and 99.";
constexpr char16_t kDisabilityText[] = u"Error using disability table.";
constexpr char16_t kMortalityText[] = u"Error using pre-retirement mortality table.";
constexpr char16_t kRetTermText[] = u"Error using termination or retirement table.";

int WholeCell(const CXlOper& range, int row, int column) { return qnWholeOr(range.Cell(row, column), 0); }

std::u16string TrimmedText(const CXlOper& cell) {
    if (qnOmitted(cell)) return {};
    bool ok = false;
    std::u16string text = cell.ToWString(&ok);
    qnTrim(text);
    return text;
}

GridDates ReadDates(const CXlOper& valDates) {
    GridDates d;
    d.valuation = WholeCell(valDates, 0, 0);
    d.delay = WholeCell(valDates, 1, 0);
    d.birth = WholeCell(valDates, 2, 0);
    d.hire = WholeCell(valDates, 3, 0);
    d.fixed = WholeCell(valDates, 4, 0);
    return d;
}

// The period holding the fixed date (1-based), else the last.
int FixedPeriod(const CXlOper& grid, int count, std::int32_t fixed) {
    for (int j = 1; j <= count - 1; ++j)
        if (WholeCell(grid, j - 1, 0) <= fixed && fixed < WholeCell(grid, j, 0)) return j;
    return count;
}

struct Lookups {
    RateLookup lookup;
    double valuationAge, hireAge;
    // False for any negative answer: the core's codes are never rates.
    bool Rate(double age, double years, const std::u16string& table, double& rate) const {
        rate = lookup(age, years, table.c_str(), valuationAge, hireAge);
        return !(rate < 0) && !std::isnan(rate);
    }
};

}  // namespace

const char16_t* qnRunGridModel(const GridArguments& args, RateLookup lookup, GridModel& model) {
    if (args.rows < 0 || args.rows > kMaxGridPeriods) return kRowsText;
    model = GridModel{};
    const int n = model.count = args.rows;
    GridDates& d = model.dates = ReadDates(args.valDates);
    const Lookups rates{lookup, qnAgeByMethod(d.birth, d.valuation, kCalendarMonths),
                        qnAgeByMethod(d.birth, d.hire, kCalendarMonths)};
    int fixedPeriod = -1;
    std::u16string disabilityTable, mortalityTable;
    if (d.fixed != 0) {
        d.fixed = std::max(d.fixed, d.valuation);
        d.delay = std::min(d.delay, d.fixed);
        fixedPeriod = FixedPeriod(args.grid, n, d.fixed);
    } else {
        disabilityTable = TrimmedText(args.tables.Cell(4, 0));
        mortalityTable = TrimmedText(args.tables.Cell(5, 0));
    }
    bool certain = false;
    double length = 1;  // a one-period grid has no earlier length; its lookups are discarded anyway
    model.periods[0].employed = 1.0;
    for (int j = 1; j <= n; ++j) {
        GridPeriod& p = model.periods[j - 1];
        const int row = j - 1;
        p.startDate = WholeCell(args.grid, row, 0);
        p.decrementDate = j == fixedPeriod ? d.fixed : WholeCell(args.grid, row, 1);
        p.code = WholeCell(args.grid, row, 4);
        p.startAge = qnAgeByMethod(d.birth, p.startDate, kCalendarMonths);
        p.decrementAge = qnAgeByMethod(d.birth, p.decrementDate, kCalendarMonths);
        if (j < n) length = qnServiceByMethod(p.startDate, WholeCell(args.grid, row + 1, 0), kCalendarMonths);
        double q1 = 0, q2 = 0, q3 = 0;
        if (!disabilityTable.empty() && p.code >= 0 && !rates.Rate(p.startAge, length, disabilityTable, q2))
            return kDisabilityText;
        if (!mortalityTable.empty() && p.code >= 0 && !rates.Rate(p.startAge, length, mortalityTable, q3))
            return kMortalityText;
        const std::u16string retTermTable = TrimmedText(args.grid.Cell(row, 3));
        if (fixedPeriod >= 0) {
            q1 = j == fixedPeriod ? 1 : 0;
        } else if (!retTermTable.empty() && p.code >= 0) {
            if (retTermTable[0] == u'!') q1 = 1;
            else if (!rates.Rate(p.startAge, length, retTermTable, q1)) return kRetTermText;
        }
        const double l = p.employed;
        if (l < 0.0001) q1 = 1;
        AdjustedRates a;
        if (j < n) {
            if (args.typeOfTables >= 0 && args.typeOfTables <= 2)
                a = qnAdjustRates(static_cast<unsigned>(args.typeOfTables), q1, q2, q3);
            if (certain) {
                a = {};
            } else if (q1 > 0.9999999999) {
                a.d1 = 1 - a.d2 - a.d3;
                certain = true;
            }
        } else {
            q1 = a.d1 = certain ? 0 : 1;
            q2 = q3 = 0;
        }
        const double sum = a.d1 + a.d2 + a.d3;
        if (sum > 1.00000000000001) a = {a.d1 / sum, a.d2 / sum, a.d3 / sum};
        p.rawRetTerm = q1;
        p.rawDisability = q2;
        p.rawMortality = q3;
        p.retTerm = a.d1;
        p.disability = a.d2;
        p.mortality = a.d3;
        p.retTermProb = a.d1 * l;
        p.disabilityProb = a.d2 * l;
        p.deathProb = a.d3 * l;
        model.disabilityTotal += p.disabilityProb;
        model.deathTotal += p.deathProb;
        model.periods[j].employed = l * (1 - (a.d1 + a.d2 + a.d3));
    }
    return nullptr;
}

}  // namespace qn::worksheet::life
