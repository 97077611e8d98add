#include "host/range_view.h"

#include <algorithm>
#include <vector>

#include "platform/excel/xltext.h"

namespace qn::host {

namespace {

// "row 4" or "rows 4-10" (1-based), and the same for columns.
std::string Span(const char* what, int first, int last) {
    std::string text = what;
    if (first == last) return text + " " + std::to_string(first);
    return text + "s " + std::to_string(first) + "-" + std::to_string(last);
}

// The parts of a rows x cols range that an array of resultRows x resultCols
// does not cover, with Excel's fill rules: an array of one row (column)
// repeats down (across) the range; beyond the array otherwise #N/A.
std::string RestOfRange(int resultRows, int resultCols, int rows, int cols) {
    std::vector<std::string> parts;
    if (resultRows > 0 && resultCols == 1 && cols > 1)
        parts.push_back("column 1 repeated in " + Span("column", 2, cols));
    else if (resultRows > 0 && resultCols < cols)
        parts.push_back("#N/A in " + Span("column", resultCols + 1, cols));
    if (resultRows == 1 && rows > 1)
        parts.push_back("row 1 repeated in " + Span("row", 2, rows));
    else if (resultRows < rows)
        parts.push_back("#N/A in " + Span("row", resultRows + 1, rows));
    std::string rest;
    for (const std::string& part : parts) rest += (rest.empty() ? "" : "; ") + part;
    return rest;
}

// A cell as a sheet shows it: texts without quotes, line breaks as blanks,
// an empty cell as nothing.
std::string CellText(const Value& v) {
    if (v.kind == Value::Kind::Nil) return "";
    if (v.kind != Value::Kind::Str) return v.ToText();
    std::string text = qn::excel::Utf16ToUtf8(v.str);
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Columns on screen: UTF-8 continuation bytes take none.
std::size_t Width(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

RangeShown ShowInRange(const Value& result, int rows, int cols) {
    if (result.kind != Value::Kind::Multi)
        return {Value::Array(1, 1, {result}), RestOfRange(1, 1, rows, cols)};
    const int shownRows = std::min(result.rows, rows);
    const int shownCols = std::min(result.cols, cols);
    std::vector<Value> cells;
    cells.reserve(static_cast<std::size_t>(shownRows) * static_cast<std::size_t>(shownCols));
    for (int r = 0; r < shownRows; ++r)
        for (int c = 0; c < shownCols; ++c)
            cells.push_back(result.items[static_cast<std::size_t>(r) * static_cast<std::size_t>(result.cols) +
                                         static_cast<std::size_t>(c)]);
    return {Value::Array(shownRows, shownCols, std::move(cells)), RestOfRange(result.rows, result.cols, rows, cols)};
}

std::string RangeLines(const RangeShown& shown) {
    const Value& cells = shown.cells;
    const auto at = [&cells](int r, int c) {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(cells.cols) + static_cast<std::size_t>(c);
    };
    std::vector<std::string> texts;
    texts.reserve(cells.items.size());
    std::vector<std::size_t> widths(static_cast<std::size_t>(cells.cols), 0);
    for (std::size_t i = 0; i < cells.items.size(); ++i) {
        texts.push_back(CellText(cells.items[i]));
        auto& w = widths[i % widths.size()];
        w = std::max(w, Width(texts.back()));
    }
    // Blank rows at the foot of the cells are told in one line.
    int filled = cells.rows;
    while (filled > 0 && std::all_of(texts.begin() + static_cast<std::ptrdiff_t>(at(filled - 1, 0)),
                                     texts.begin() + static_cast<std::ptrdiff_t>(at(filled, 0)),
                                     [](const std::string& t) { return t.empty(); }))
        --filled;
    std::string out;
    for (int r = 0; r < filled; ++r) {
        std::string line = "   ";
        for (int c = 0; c < cells.cols; ++c) {
            const std::string& t = texts[at(r, c)];
            line += "  " + t + std::string(widths[static_cast<std::size_t>(c)] - Width(t), ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    if (filled == cells.rows - 1) out += "     (row " + std::to_string(cells.rows) + " empty)\n";
    if (filled < cells.rows - 1)
        out += "     (rows " + std::to_string(filled + 1) + "-" + std::to_string(cells.rows) + " empty)\n";
    if (!shown.rest.empty()) out += "     (" + shown.rest + ")\n";
    return out;
}

}  // namespace qn::host
