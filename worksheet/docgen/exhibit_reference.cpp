#include "worksheet/docgen/exhibit_reference.h"

#include <algorithm>
#include <span>
#include <sstream>

#include "worksheet/annuity/detail_exhibit.h"
#include "worksheet/common/padding_bound.h"
#include "worksheet/docgen/markdown.h"

namespace qn::worksheet::docgen {
namespace {

using annuity::LifeColumns;

// The bound the exhibits' heading below states.
static_assert(qnMostPaddedCells == 1048576, "the exhibits' heading gives the bound");

// The exhibit kind whose titles carry the function's name, or -1.
int KindOf(std::u16string_view name) {
    const std::u16string title = std::u16string(name) + u" (By Payment)";
    for (int kind = 0; kind < annuity::kExhibitKinds; ++kind)
        if (title == annuity::qnDetailExhibitTitle(kind, 1)) return kind;
    return -1;
}

std::string Headings(std::span<const char16_t* const> headings) {
    std::string text;
    for (const char16_t* h : headings) text += (text.empty() ? "" : " \u00b7 ") + Cell(h);
    return text;
}

std::string Title(int kind, std::int16_t request) { return Code(annuity::qnDetailExhibitTitle(kind, request)); }

// Where a table ends for the exhibits, and the last age at which it leaves
// anybody, which the sizes count from (a decrement table's last year, as
// the conventions word it).
constexpr const char* kTableEnd =
    "\u03c9 + 1, \u03c9 being the table's last age, or the age after it for a retirement, termination or"
    " disability table whose last rate is below 1, see [A table's last year](conventions.md#stored-items); a"
    " select table or a projection by generation lists a row at its end too";

// The rows a term cover lists after its last period.
constexpr const char* kCoverClosingRow =
    " A cover that ends before its table does (a term) lists one row more, the period after its last, with"
    " charge 0 and value 0: `AAxn 65 5 1 \u2026 1` lists 6 rows, the last at time 6.";

bool Takes(const addin::FunctionRow& row, std::u16string_view argument) {
    return std::any_of(row.args.begin(), row.args.end(),
                       [argument](const addin::ArgRow& a) { return a.name == argument; });
}

// The ages of the row after the last payment that leave it out when they
// reach the end of their table: the one life's, either of two joint lives',
// both of a last survivor's.
std::string RowAges(const addin::FunctionRow& row, const LifeColumns& c) {
    if (c.lives == 1) return "that row's age";
    return Takes(row, u"ContinueTo1") ? "both of that row's ages" : "either of that row's ages";
}

// The row an annuity lists after its last payment: the payment of weight 0,
// a period later, that the schedule of a term of whole payment periods ends
// with. The table's end cuts it off with the payments for life, unless the
// payments certain run as long.
std::string AnnuityClosingRow(const addin::FunctionRow& row, const LifeColumns* c) {
    const std::string zero = Takes(row, u"ContinueTo1") ? "with payments 0 and value 0" : "with payment 0 and value 0";
    const bool certain = Takes(row, u"YearsCertain");
    const std::string tableEnd =
        c == nullptr ? std::string()
                     : ", unless " + RowAges(row, *c) + " would reach the end of its table (" + kTableEnd + ")";
    if (Takes(row, u"TimeOfPayment"))
        return " The payment is followed by one row more, a year after it, " + zero +
               ": `vn 3 0.05 \u2026 1` lists 2 rows, the last at time 4.";
    if (Takes(row, u"YearsToPayment"))
        return " The payment is followed by one row more, a year after it, " + zero + tableEnd +
               ": `nEx 65 3 \u2026 1` lists 2 rows, the last at time 4; `nEx 118 2 \u2026 1` lists the payment"
               " alone.";
    if (!Takes(row, u"YearsPaid")) {
        if (!certain) return {};
        return " When the payments certain (a whole number of payment periods) run as long as those for life or"
               " longer, they are followed by one row more, a period after the last of them, " +
               zero + ": `axc 119 3 1 \u2026 1` lists 4 rows, the last at time 3, age 122.";
    }
    const std::string partPayment = " A term that ends within a period ends with its part payment instead";
    if (c == nullptr)
        return " A term of whole payment periods lists one row more, a period after the last payment, " + zero +
               ": `ac 3 1 0.05 \u2026 1` lists 4 rows, the last at time 3." + partPayment + ".";
    return " A term of whole payment periods lists one row more, a period after the last payment, " + zero +
           " (`axn 65 3 1 \u2026 1` lists 4 rows, the last at time 3)" + tableEnd +
           (certain ? " and the payments certain end before those for life" : "") +
           ": then the payments to the table's end are listed alone (`axn 117 4 1 \u2026 1`: 4 rows, the last at"
           " age 120)." +
           (certain ? " Payments certain that run as long as those for life or longer keep that row, past the"
                      " table's end (`axnc 117 5 5 1 \u2026 1`: 6 rows, the last at time 5, age 122)."
                    : "") +
           partPayment + " (`axn 65 2.5 1 \u2026 1`: 3 rows, the last paying 0.5).";
}

void Layout(std::ostringstream& out, int kind, const std::string& perPayment, const std::string& closingRow,
            const std::string& perPeriod, int periodColumns, bool insurance) {
    const char* what = insurance ? "period of cover" : "payment";
    out << "\nExhibits (`Request` other than 0; enter the function over a range, which the exhibit fills"
           " and pads while the padded exhibit holds at most 1,048,576 cells; over a larger range it is its own"
           " size, with #N/A in the rest):\n\n"
        << "- 1, " << Title(kind, 1) << ": row 1 holds the title and the value, row 3 the headings, then one row"
        << " per " << what << (insurance ? " (valued at its end)" : "") << ": " << perPayment << "." << closingRow
        << "\n"
        << "- 2 and 3, " << Title(kind, 2) << " and " << Title(kind, 3)
        << ": the same heading rows, then one row per year (quarter) from time 0 to the one of the last row"
           " Request 1 lists, and after them a row that holds only the value, "
        << periodColumns << " columns: " << perPeriod
        << ". The last column holds the value at the start of the year (see the conventions); after the last "
        << what << " it is 0.\n"
        << "- \u22121: the single equivalent rate, the one flat interest rate that gives the same value.\n"
        << "- \u22122 and \u22123: two columns without headings, one row per year (quarter): the expected "
        << (insurance ? "death benefits" : "payments") << " of the period and the value at its start.\n";
}

void CertainLayout(std::ostringstream& out, int kind, const addin::FunctionRow& row) {
    const std::u16string_view functionName = row.name;
    const annuity::CertainHeadings h = annuity::qnCertainExhibitHeadings();
    Layout(out, kind, Headings(h.payment), AnnuityClosingRow(row, nullptr), Headings(h.summary),
           static_cast<int>(h.summary.size()), false);
    out << "- \u22124: one column of 300 rows: the payments of years 0 to 148 in rows 1 to 150, the value at the"
           " start of each year from row 151; later payments answer #N/A.\n";
    out << "- Size: Request 1 needs 3 rows more than the rows it lists; Requests 2 and 3 fill 4 rows more than the"
           " years (quarters) they list, \u22122 and \u22123 two more";
    if (functionName == u"vn")
        out << ": `vn 3 0.05 @missing @missing -2` fills 7 rows, years 0 to 4 (the row after the payment).\n";
    else if (functionName == u"ac")
        out << ": `ac 8 1 0.05 @missing @missing @missing -2` fills 11 rows, years 0 to 8 (the row after the last"
               " payment, at time 8), and paid at the end of each year `ac 8 1 0.05 @missing TRUE @missing -2`"
               " fills 11 rows too (that row, at time 9, belongs to year 8, which it ends).\n";
    else
        out << ": paid at the end of each half year, `nac 0 0.66 2 0.05 @missing TRUE @missing -2` fills 3 rows,"
               " year 0 alone (its part payment, at time 1, belongs to year 0, which it ends).\n";
    out << "- Entered in one cell, Requests 3, \u22122, \u22123 and \u22124 answer the size of the range their"
           " exhibit needs, as a text (`ac 10 1 0.05 \u2026 \u22122` gives \"qnExhibit Rows=13 Columns=2\");"
           " Requests 1 and 2 answer their array, of which the cell shows the title. Only the certain annuities"
           " `vn`, `ac` and `nac` answer a size: every other function shows the top left cell of its exhibit.\n";
}

// The sample table the size examples run on, and its last age, which the
// payments for life of the examples reach.
constexpr const char* kSampleTable = "\"Standard Ultimate Life Table\"";
constexpr int kSampleLastAge = 120;

// The ages, terms and shares the size examples are called with.
constexpr int kAge1 = 65, kAge2 = 60, kTerm = 3, kDeferral = 2;

// The example's value of an argument, as a qnhost script writes it.
std::string ExampleArgument(std::u16string_view name, std::int16_t request, bool inArrear) {
    if (name == u"Age" || name == u"Age1") return std::to_string(kAge1);
    if (name == u"Age2") return std::to_string(kAge2);
    if (name == u"YearsPaid" || name == u"YearsToPayment" || name == u"YearsInsured") return std::to_string(kTerm);
    if (name == u"YearsDeferred" || name == u"YearsCertain") return std::to_string(kDeferral);
    if (name == u"PPY" || name == u"PayMode" || name == u"ContinueTo1") return "1";
    if (name == u"ContinueTo2") return "0.5";
    if (name == u"InterestRate") return "0.05";
    if (name.substr(0, 9) == u"TableName") return kSampleTable;
    if (name == u"IsImmediate" && inArrear) return "TRUE";
    if (name == u"Request") return std::to_string(request);
    return "@missing";
}

// A call of the function with the examples' arguments, in `code`.
std::string ExampleCall(const addin::FunctionRow& row, std::int16_t request, bool inArrear = false) {
    std::string call = Cell(row.name);
    for (const addin::ArgRow& a : row.args) call += " " + ExampleArgument(a.name, request, inArrear);
    return "`" + call + "`";
}

// When the last row of an example's Request 1 falls (whole years), and
// whether it is a row at the end of its period, which belongs to the period
// it ends.
struct LastRow {
    int time;
    bool atEnd;
    // The rows Requests 2, 3, -2 and -3 fill: the periods from 0 to the last
    // row's, and 4 more.
    int Rows(int perYear) const { return time * perYear - (atEnd ? 1 : 0) + 1 + 4; }
};

bool HasTerm(const addin::FunctionRow& row) {
    return Takes(row, u"YearsPaid") || Takes(row, u"YearsToPayment") || Takes(row, u"YearsInsured");
}

// A term's last row is the one after its last payment (period of cover),
// with weight 0: a year after the one payment of a pure endowment, at the
// term's end for an annuity, and the period of cover after the term.
LastRow TermLastRow(const addin::FunctionRow& row) {
    const int deferral = Takes(row, u"YearsDeferred") ? kDeferral : 0;
    if (Takes(row, u"YearsToPayment")) return {kTerm + 1, false};
    if (Takes(row, u"YearsInsured")) return {deferral + kTerm + 1, true};
    return {deferral + kTerm, false};
}

// Payments for life run to the end of the table of the life they last
// depend on: the one life, the older of two joint lives, the younger of a
// last survivor's. Cover for life ends a period after the last age.
LastRow TableEndLastRow(const LifeColumns& c, bool inArrear) {
    const bool lastSurvivor = &c == &annuity::kJointSurvivorColumns || &c == &annuity::kLastSurvivorInsuranceColumns;
    const int age = lastSurvivor ? kAge2 : kAge1;
    if (c.insurance) return {kSampleLastAge + 1 - age, true};
    return {kSampleLastAge - age, inArrear};
}

std::string Fills(const std::string& call, int rows) { return call + " fills " + std::to_string(rows) + " rows"; }

// How large a range shows all of a life or insurance exhibit, with calls
// on the sample table whose sizes the docs test checks.
void LifeSize(std::ostringstream& out, const addin::FunctionRow& row, const LifeColumns& c) {
    out << "- Size: Request 1 needs 3 rows more than the rows it lists. Requests 2, 3, \u22122 and \u22123 fill n + 4"
           " rows, n being the number of years (quarters) from time 0 to the one of the last row Request 1 lists,"
           " both included";
    if (c.insurance) out << "; each row is valued at the end of its period of cover and belongs to the period it ends";
    else if (Takes(row, u"IsImmediate"))
        out << "; a payment at the end of its period (`IsImmediate` TRUE) belongs to the period it ends";
    out << ".";
    if (HasTerm(row)) {
        const LastRow last = TermLastRow(row);
        out << " A term's last row is the one after its last "
            << (c.insurance ? "period of cover" : "payment")
            << ", so the exhibits list one year (four quarters) more than its "
            << (c.insurance ? "cover" : "payments") << " reach: " << Fills(ExampleCall(row, 2), last.Rows(1))
            << " and " << Fills(ExampleCall(row, 3), last.Rows(4)) << ".";
    } else {
        const LastRow advance = TableEndLastRow(c, false);
        out << " To the end of the table: " << Fills(ExampleCall(row, 2), advance.Rows(1));
        if (Takes(row, u"IsImmediate"))
            out << ", and paid at the end of each year " << Fills(ExampleCall(row, 2, true),
                                                                 TableEndLastRow(c, true).Rows(1));
        out << " (the sample table's last age is " << kSampleLastAge << ")";
        if (c.lives == 1)
            out << (c.insurance ? ": cover for life from a whole age x fills"
                                : ": payments for life from a whole age x fill")
                << " \u03c9 \u2212 x + 5 rows by year"
                << (c.insurance ? "" : ", \u03c9 \u2212 x + 4 paid at the end of each year from an age below \u03c9")
                << ", \u03c9 being the table's last age, or the age after it for a retirement, termination or"
                   " disability table whose last rate is below 1 (see [A table's last"
                   " year](conventions.md#stored-items)); a select table or a projection by generation lists one row"
                   " more, "
                << (c.insurance ? "its cover" : "its payment") << " at the table's end, where nobody is left";
        out << ".";
    }
    out << " Entered in one cell, an exhibit shows its top left cell (the title for Requests 1 to 3, the first"
           " period's expected payment for \u22122 and \u22123), not its size.\n";
}

}  // namespace

std::string ExhibitReference(const addin::FunctionRow& row) {
    const int kind = KindOf(row.name);
    if (kind < 0) return {};
    std::ostringstream out;
    const LifeColumns* c = annuity::qnLifeColumnsOfKind(kind);
    if (c == nullptr) {
        CertainLayout(out, kind, row);
    } else {
        const int shown = c->paymentHeaderCount;
        const int summary = c->lives + 5;
        Layout(out, kind, Headings({c->paymentHeaders, static_cast<std::size_t>(shown)}),
               c->insurance ? kCoverClosingRow : AnnuityClosingRow(row, c),
               Headings({c->summaryHeaders.data(), static_cast<std::size_t>(summary)}), summary, c->insurance);
        LifeSize(out, row, *c);
    }
    return out.str();
}

}  // namespace qn::worksheet::docgen
