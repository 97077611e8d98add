// Writing the service table into the result array.
#include "worksheet/life/service_table_layouts.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "worksheet/common/exhibit_plumbing.h"
#include "worksheet/common/padding_bound.h"

namespace qn::worksheet::life {
namespace {

constexpr int kCalendarMonths = 3;

// One way of leaving service.
struct Line {
    std::u16string label;
    std::int32_t date = 1;
    double age = 0, service = 0, years = 0, probability = 0;
};

constexpr std::array<std::u16string_view, 6> kColumnHeaders = {
    u"Decrement", u"Date of Dec", u"Age at Dec", u"Service at Dec", u"Years to Dec", u"Probability"};
constexpr std::array<std::u16string_view, 6> kRowHeaders = {
    u"Decrement ", u"Date of Dec", u"Age at Dec", u"Service at Dec", u"Years to Dec", u"Probability"};
constexpr std::array<std::u16string_view, 15> kCheckingHeaders = {
    u"Date", u"Age", u"Ret / Term Description", u"Unadjusted Ret/Term Rates", u"Unadjusted Disability Rates",
    u"Unadjusted Mortality", u"Adjusted Ret/Term Rates", u"Adjusted Disability Rates", u"Adjusted Mortality",
    u"Prob of Being Employed at Beginning of Period", u"Ret/Term Prob", u"Disability Prob", u"Death Prob",
    u"Age at Decrement", u"Date of Decrement"};

Line MakeLine(const ServiceInputs& in, std::u16string label, std::int32_t date, double age, double probability) {
    return {std::move(label), date, age, qnServiceByMethod(in.hire, date, kCalendarMonths),
            qnServiceByMethod(in.valuationDate, date, kCalendarMonths), probability};
}

const std::u16string& InForceLabel(const DecrementSpecs& specs, int inForce) {
    static const std::u16string none;
    return inForce >= 0 && inForce < kDecrementCount ? specs[inForce].label : none;
}

// Final first, then ret/term, death and disability, each from the last
// period back.
std::vector<Line> DecrementLines(const ServiceLayoutInput& input) {
    const ServiceInputs& in = input.request.inputs;
    const DecrementSpecs& specs = input.request.specs;
    const ServiceTable& t = input.table;
    std::vector<Line> lines;
    if (input.layout == kInColumns && input.pick) {
        const MonteCarloPick& p = *input.pick;
        lines.push_back({p.text, p.date, p.age, p.service, p.years, *input.request.u});
    }
    const ServicePeriod& last = t.rows[t.n];
    lines.push_back(MakeLine(in, specs[kFinal].label, last.decrementDate, last.decrementAge, last.retTermProb));
    for (int k = t.n - 1; k >= 0; --k)
        if (t.rows[k].retTermProb > 0)
            lines.push_back(MakeLine(in, InForceLabel(specs, t.rows[k].inForce), t.rows[k].decrementDate,
                                     t.rows[k].decrementAge, t.rows[k].retTermProb));
    if (specs[kDeath].present)
        for (int k = t.n - 1; k >= 0; --k)
            if (t.rows[k].deathProb > 0)
                lines.push_back(MakeLine(in, specs[kDeath].label, t.rows[k].decrementDate, t.rows[k].decrementAge,
                                         t.rows[k].deathProb));
    if (specs[kDisability].present)
        for (int k = t.n - 1; k >= 0; --k)
            if (t.rows[k].disabilityProb > 0)
                lines.push_back(MakeLine(in, specs[kDisability].label, t.rows[k].decrementDate,
                                         t.rows[k].decrementAge, t.rows[k].disabilityProb));
    return lines;
}

int LineCount(const ServiceLayoutInput& input) {
    const ServiceTable& t = input.table;
    int m = 1 + (input.pick ? 1 : 0);
    for (int k = 0; k < t.n; ++k)
        m += (t.rows[k].retTermProb > 0) + (t.rows[k].disabilityProb > 0) + (t.rows[k].deathProb > 0);
    return m;
}

const Line kFiller{u"NA", 1, 0, 0, 0, 0};

// Six values of a line at (row, column), stepping down (or across).
void WriteLine(CXlOper& result, const Line& line, int row, int column, bool down) {
    auto at = [&](int i) { return down ? result.Cell(row + i, column) : result.Cell(row, column + i); };
    at(0).SetString(std::u16string_view(line.label));
    at(1).SetInt(line.date);
    at(2).SetNum(line.age);
    at(3).SetNum(line.service);
    at(4).SetNum(line.years);
    at(5).SetNum(line.probability);
}

// The headers and the m lines, s positions apart, then filler lines to the
// last position the calling range reaches on the same spacing, within the
// padding bound; beyond it the lines alone.
void WriteLines(CXlOper& result, const ServiceLayoutInput& input) {
    const bool columns = input.layout == kInColumns;
    const int s = input.spacing;
    const int own = LineCount(input) * s + 1;
    const int reach = ((columns ? input.callerColumns : input.callerRows) - 1) * s + 1;
    const qnResultSize array = columns ? qnPaddedSize({6, own}, {0, reach}) : qnPaddedSize({own, 6}, {reach, 0});
    const int size = columns ? array.columns : array.rows;
    qnAllocResultArray(result, array.rows, array.columns, CXlOper(std::u16string_view()));
    const auto& headers = columns ? kColumnHeaders : kRowHeaders;
    for (int i = 0; i < 6; ++i)
        (columns ? result.Cell(i, 0) : result.Cell(0, i)).SetString(headers[i]);
    const std::vector<Line> lines = DecrementLines(input);
    std::size_t next = 0;
    for (int position = 1; position < size; position += s) {
        const Line& line = next < lines.size() ? lines[next++] : kFiller;
        WriteLine(result, line, columns ? 0 : position, columns ? position : 0, columns);
    }
}

void Text(CXlOper& result, int row, int column, std::u16string_view text) { result.Cell(row, column).SetString(text); }

void WriteCheckingInputs(CXlOper& result, const ServiceLayoutInput& input) {
    const ServiceInputs& in = input.request.inputs;
    Text(result, 0, 0, u"Service Table");
    constexpr std::array<std::u16string_view, 5> names = {u"DOB", u"DOH", u"Val Date", u"Delay Date", u"Gender"};
    const std::array<std::int32_t, 4> dates = {in.birth, in.hire, in.valuationDate, in.delayDate};
    for (int i = 0; i < 5; ++i) Text(result, i, 2, names[i]);
    for (int i = 0; i < 4; ++i) result.Cell(i, 3).SetInt(dates[i]);
    Text(result, 4, 3, input.request.gender == 1 ? u"Male" : u"Female");
    if (input.pick) {
        const MonteCarloPick& p = *input.pick;
        Text(result, 0, 7, u"Monte Carlo");
        constexpr std::array<std::u16string_view, 6> mc = {u"Uniform rand", u"Decrement",    u"Date of Dec",
                                                           u"Age at Dec",   u"Service at Dec", u"Years to Dec"};
        for (int i = 0; i < 6; ++i) Text(result, i, 8, mc[i]);
        result.Cell(0, 9).SetNum(*input.request.u);
        Text(result, 1, 9, p.text);
        result.Cell(2, 9).SetInt(p.date);
        result.Cell(3, 9).SetNum(p.age);
        result.Cell(4, 9).SetNum(p.service);
        result.Cell(5, 9).SetNum(p.years);
    }
    Text(result, 0, 12, u"Decrement");
    Text(result, 0, 13, u"Switch Age");
    Text(result, 0, 14, u"Table");
    int row = 1;
    for (int i = 0; i < kDecrementCount; ++i) {
        const DecrementSpec& spec = input.request.specs[i];
        if (!spec.present) continue;
        Text(result, row, 12, spec.label);
        result.Cell(row, 13).SetNum(spec.switchAge);
        Text(result, row, 14, !spec.table.empty() ? std::u16string_view(spec.table)
                              : i == kFinal      ? u"100% dec"
                                                 : u"<No decs>");
        ++row;
    }
}

void WriteCheckingPeriods(CXlOper& result, const ServiceLayoutInput& input, int n) {
    const ServiceInputs& in = input.request.inputs;
    const DecrementSpecs& specs = input.request.specs;
    for (int i = 0; i < 15; ++i) Text(result, 8, i, kCheckingHeaders[i]);
    for (int k = 0; k < n; ++k) {
        const ServicePeriod& p = input.table.rows[k];
        const int r = 9 + k;
        result.Cell(r, 0).SetInt(qnDateOfAge(in.birth, kCalendarMonths, p.startAge));
        result.Cell(r, 1).SetNum(p.startAge);
        Text(result, r, 2, InForceLabel(specs, p.inForce));
        const std::array<double, 11> fields = {p.rawRetTerm, p.rawDisability, p.rawMortality, p.retTerm,
                                               p.disability, p.mortality,     p.employed,     p.retTermProb,
                                               p.disabilityProb, p.deathProb, p.decrementAge};
        for (int i = 0; i < 11; ++i) result.Cell(r, 3 + i).SetNum(fields[i]);
        result.Cell(r, 14).SetInt(p.decrementDate);
    }
    // Row n is the final row, or the period on or after the final date that
    // it replaces; either way Final falls on the final date at the final age.
    const ServicePeriod& last = input.table.rows[n];
    const int r = 9 + n;
    result.Cell(r, 0).SetInt(in.finalDate);
    result.Cell(r, 1).SetNum(in.finalAge);
    Text(result, r, 2, specs[kFinal].label);
    for (int c : {3, 6}) result.Cell(r, c).SetNum(1);
    for (int c : {4, 5, 7, 8, 11, 12}) result.Cell(r, c).SetNum(0);
    // The final row takes every survivor.
    result.Cell(r, 9).SetNum(last.employed);
    result.Cell(r, 10).SetNum(last.employed);
    result.Cell(r, 13).SetNum(in.finalAge);
    result.Cell(r, 14).SetInt(in.finalDate);
}

void WriteChecking(CXlOper& result, const ServiceLayoutInput& input) {
    int n = input.table.n;
    // A last period whose decrements fall on or after the final date has no
    // rates: the final row replaces it.
    if (n > 0 && input.table.rows[n - 1].decrementDate >= input.request.inputs.finalDate) --n;
    // Empty texts to the calling range, within the padding bound.
    const qnResultSize size = qnPaddedSize({n + 10, 15}, {input.callerRows, input.callerColumns});
    qnAllocResultArray(result, size.rows, size.columns, CXlOper(std::u16string_view()));
    WriteCheckingInputs(result, input);
    WriteCheckingPeriods(result, input, n);
}

}  // namespace

void qnWriteServiceLayout(CXlOper& result, const ServiceLayoutInput& input) {
    if (input.layout == kCheckingTable) WriteChecking(result, input);
    else WriteLines(result, input);
}

}  // namespace qn::worksheet::life
