#include "worksheet/docgen/exhibit_reference.h"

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

void Layout(std::ostringstream& out, int kind, const std::string& perPayment, const std::string& perPeriod,
            int periodColumns, bool insurance) {
    const char* what = insurance ? "period of cover" : "payment";
    out << "\nExhibits (`Request` other than 0; enter the function over a range, which the exhibit fills"
           " and pads while the padded exhibit holds at most 1,048,576 cells; over a larger range it is its own"
           " size, with #N/A in the rest):\n\n"
        << "- 1, " << Title(kind, 1) << ": row 1 holds the title and the value, row 3 the headings, then one row"
        << " per " << what << (insurance ? " (valued at its end)" : "") << ": " << perPayment << "."
        << (insurance ? " A cover that ends before its table does (a term) lists one row more, the period after"
                        " its last, with charge 0 and value 0: `AAxn 65 5 1 \u2026 1` lists 6 rows, the last at"
                        " time 6."
                      : "")
        << "\n"
        << "- 2 and 3, " << Title(kind, 2) << " and " << Title(kind, 3)
        << ": the same heading rows, then one row per year (quarter) from time 0 to the one after the last "
        << what << ", " << periodColumns << " columns: " << perPeriod
        << ". The last column holds the value at the start of the year (see the conventions); it is 0 after"
           " the last.\n"
        << "- \u22121: the single equivalent rate, the one flat interest rate that gives the same value.\n"
        << "- \u22122 and \u22123: two columns without headings, one row per year (quarter): the expected "
        << (insurance ? "death benefits" : "payments") << " of the period and the value at its start.\n";
}

void CertainLayout(std::ostringstream& out, int kind, std::u16string_view functionName) {
    const annuity::CertainHeadings h = annuity::qnCertainExhibitHeadings();
    Layout(out, kind, Headings(h.payment), Headings(h.summary), static_cast<int>(h.summary.size()), false);
    if (functionName == u"nac")
        out << "- \u22124: one column of 300 rows: the payments of years 0 to 148 in rows 1 to 150, the value at the"
               " start of each year from row 151; later payments answer #N/A.\n";
    out << "- Size: Request 1 needs one row per payment + 3; Requests 2 and 3 fill 4 rows more than the years"
           " (quarters) they list, \u22122 and \u22123 two more.\n";
    out << "- Entered in one cell, Requests 3, \u22122" << (functionName == u"nac" ? ", \u22123 and \u22124" : " and \u22123")
        << " answer the size of the range their exhibit needs, as a text (`ac 10 1 0.05 \u2026 \u22122` gives"
           " \"qnExhibit Rows=13 Columns=2\"); Requests 1 and 2 answer their array, of which the cell shows the"
           " title. Only the certain annuities `vn`, `ac` and `nac` answer a size: every other function shows the"
           " top left cell of its exhibit.\n";
}

// How large a range shows all of a life or insurance exhibit.
void LifeSize(std::ostringstream& out) {
    out << "- Size: Request 1 needs 3 rows more than the rows it lists. Requests 2, 3, \u22122 and \u22123 fill n + 4 rows,"
           " n being the number of years (quarters) from time 0 to the one of the last payment, both included:"
           " for payments to the end of a table whose last age is \u03c9, from age x by year, \u03c9 \u2212 x + 5"
           " rows (`ax 65` on a table ending at 120: 60 rows). Entered in one cell, an exhibit shows its top left"
           " cell (the title for Requests 1 to 3, the first period's expected payment for \u22122 and \u22123),"
           " not its size.\n";
}

}  // namespace

std::string ExhibitReference(std::u16string_view functionName) {
    const int kind = KindOf(functionName);
    if (kind < 0) return {};
    std::ostringstream out;
    const LifeColumns* c = annuity::qnLifeColumnsOfKind(kind);
    if (c == nullptr) {
        CertainLayout(out, kind, functionName);
    } else {
        const int shown = c->shownColumns > 0 ? c->shownColumns : c->paymentHeaderCount;
        const int summary = c->lives + 5;
        Layout(out, kind, Headings({c->paymentHeaders, static_cast<std::size_t>(shown)}),
               Headings({c->summaryHeaders.data(), static_cast<std::size_t>(summary)}), summary, c->insurance);
        LifeSize(out);
    }
    return out.str();
}

}  // namespace qn::worksheet::docgen
