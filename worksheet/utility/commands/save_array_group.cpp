// qnSaveArrayGroup: a block of the sheet stored as a named array group.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/convert.h"
#include "runtime/text.h"
#include "tables/pools.h"
#include "worksheet/utility/command_rows.h"
#include "worksheet/utility/commands/command_rules.h"

namespace qn::worksheet::commands {
namespace {

constexpr std::u16string_view kImproper = u"Improper format of group array.";
constexpr std::u16string_view kInvalidName = u"Invalid group name";
constexpr std::u16string_view kUnknownError = u"Unknown error prevented saving the group.";
constexpr int kFirstDataRow = 5;

struct GroupLayout {
    int reversed = 0;
    std::int32_t earliest = 0, latest = 0, earliestRow = 0, latestRow = 0, arrays = 0, declaredValues = 0;
};

// One array's run of values: its first and last index and its values in
// index order.
struct ArrayRun {
    std::int32_t first = 0, last = 0;
    std::vector<double> values;
};

// Finds the run of array column `col`; false when the column is empty all
// the way. Values that are not numbers throw.
bool FindRun(const CXlOper& block, int col, const GroupLayout& g, ArrayRun& run) {
    const int step = g.reversed ? -1 : 1;
    const int end = g.reversed ? kFirstDataRow : g.latestRow;
    int row = g.earliestRow;
    std::int32_t index = g.earliest;
    while (IsEmptyCell(block.Cell(row, col))) {
        if (row == end) return false;
        row += step;
        ++index;
    }
    run.first = index;
    for (;; row += step, ++index) {
        const CXlOper cell = block.Cell(row, col);
        if (IsEmptyCell(cell)) break;
        run.values.push_back(NumberCell(cell));
        run.last = index;
        if (row == end) break;
    }
    return true;
}

// The record's strings: an i32 count, the 16-bit units and a 16-bit zero.
class RecordWriter {
public:
    explicit RecordWriter(std::size_t size) : bytes_(size, 0) {}
    // Every write is checked against the record: nothing lands past it.
    template <class V> void Put(std::size_t offset, V value) {
        if (offset > bytes_.size() || sizeof value > bytes_.size() - offset) throw std::out_of_range("record");
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
    }
    // Appends a string entry at the string area's end and answers its offset.
    std::int32_t Append(std::u16string_view text) {
        const std::size_t at = strings_;
        Put<std::int32_t>(at, static_cast<std::int32_t>(text.size()));
        for (std::size_t k = 0; k < text.size(); ++k) Put<char16_t>(at + 4 + 2 * k, text[k]);
        strings_ = at + 2 * (text.size() + 3);
        return static_cast<std::int32_t>(at);
    }
    void StartStrings(std::size_t at) { strings_ = at; }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t strings_ = 0;
};

std::u16string CellText(const CXlOper& cell) { return cell.IsString() ? cell.GetStringW() : std::u16string(); }

// Display texts are narrow: each byte becomes one 16-bit character.
std::u16string Widened(const std::string& narrow) {
    std::u16string wide;
    for (unsigned char c : narrow) wide.push_back(static_cast<char16_t>(c));
    return wide;
}

struct DisplayVectors {
    std::vector<std::string> comments, formats;
    std::vector<double> widths;
};

std::u16string UserName() {
    char16_t buffer[QN_USER_NAME_UNITS + 1] = {};
    if (qnEntryPointTable.qnUserName(buffer, 0, false) == 0) return {};
    return buffer;
}

std::vector<std::uint8_t> BuildRecord(const CXlOper& block, const GroupLayout& g, const std::vector<ArrayRun>& runs,
                                      const DisplayVectors& d, const std::u16string& user, std::size_t valueCount) {
    const int n = g.arrays;
    // Strings in record order: the group's seven, then five per array.
    std::vector<std::u16string> strings = {CellText(block.Cell(0, 1)), Widened(d.comments[0]),
                                           CellText(block.Cell(4, 1)), Widened(d.comments[1]),
                                           CellText(block.Cell(4, 0)), user, Widened(d.formats[0])};
    for (int j = 0; j < n; ++j) {
        strings.push_back(CellText(block.Cell(1, j + 1)));
        strings.push_back(CellText(block.Cell(2, j + 1)));
        strings.push_back(Widened(d.comments[static_cast<std::size_t>(j) + 2]));
        strings.push_back(CellText(block.Cell(3, j + 1)));
        strings.push_back(Widened(d.formats[static_cast<std::size_t>(j) + 1]));
    }
    std::size_t stringBytes = 0;
    for (const auto& s : strings) stringBytes += 2 * (s.size() + 3);
    const std::size_t valuesAt = 64 + 40 * static_cast<std::size_t>(n);
    RecordWriter w(8 * (8 + 5 * static_cast<std::size_t>(n) + valueCount) + stringBytes);
    w.Put<std::uint16_t>(0, static_cast<std::uint16_t>(qnArrayGroupKind));
    w.Put<std::uint16_t>(2, static_cast<std::uint16_t>(n));
    w.Put<std::uint16_t>(4, static_cast<std::uint16_t>(g.reversed));
    w.Put<std::int32_t>(16, g.earliest);
    w.Put<std::int32_t>(20, g.latest);
    w.Put<double>(24, d.widths[0]);
    w.StartStrings(valuesAt + 8 * valueCount);
    static constexpr std::size_t kGroupFields[] = {32, 36, 40, 44, 48, 52, 56};
    for (std::size_t k = 0; k < 7; ++k) w.Put<std::int32_t>(kGroupFields[k], w.Append(strings[k]));
    std::size_t next = valuesAt;
    for (int j = 0; j < n; ++j) {
        const std::size_t entry = 64 + 40 * static_cast<std::size_t>(j);
        const std::u16string* s = &strings[7 + 5 * static_cast<std::size_t>(j)];
        w.Put<std::int32_t>(entry, w.Append(s[0]));
        w.Put<std::int32_t>(entry + 4, w.Append(s[1]));
        w.Put<std::int32_t>(entry + 8, w.Append(s[2]));
        w.Put<std::int32_t>(entry + 12, w.Append(s[3]));
        w.Put<std::int32_t>(entry + 16, static_cast<std::int32_t>(next));
        w.Put<std::int32_t>(entry + 20, w.Append(s[4]));
        const ArrayRun& run = runs[static_cast<std::size_t>(j)];
        w.Put<std::int32_t>(entry + 24, run.first);
        w.Put<std::int32_t>(entry + 28, run.last);
        w.Put<double>(entry + 32, d.widths[static_cast<std::size_t>(j) + 1]);
        for (double v : run.values) {
            w.Put<double>(next, v);
            next += 8;
        }
    }
    return std::move(w.Bytes());
}

// The group's layout checks; empty when the block may be saved.
std::u16string CheckBlock(const CXlOper& block, const GroupLayout& g, const DisplayVectors& d,
                          std::vector<ArrayRun>& runs, std::size_t& valueCount) {
    const int rows = block.GetRows(), cols = block.GetCols();
    const auto inside = [&](std::int32_t row) { return row >= kFirstDataRow && row < rows; };
    if (g.arrays < 1 || g.arrays + 1 > cols || !inside(g.earliestRow) || !inside(g.latestRow) ||
        (g.reversed ? g.earliestRow < g.latestRow : g.earliestRow > g.latestRow))
        return std::u16string(kImproper);
    const auto n = static_cast<std::size_t>(g.arrays);
    if (d.comments.size() < n + 2 || d.formats.size() < n + 1 || d.widths.size() < n + 1)
        return std::u16string(kImproper);
    valueCount = 0;
    for (int j = 0; j < g.arrays; ++j) {
        ArrayRun run;
        if (!FindRun(block, j + 1, g, run)) return std::u16string(kImproper);
        valueCount += run.values.size();
        runs.push_back(std::move(run));
    }
    for (int r = 0; r < 5; ++r)
        if (!block.Cell(r, 0).IsString()) return std::u16string(kImproper);
    if (!block.Cell(0, 1).IsString()) return std::u16string(kImproper);
    if (!qnIsValidItemName(block.Cell(0, 1).GetStringW())) return std::u16string(kInvalidName);
    if (!block.Cell(4, 1).IsString()) return std::u16string(kImproper);
    for (int j = 0; j < g.arrays; ++j)
        if (!block.Cell(1, j + 1).IsString()) return std::u16string(kImproper);
    // The record holds exactly the values found: a declared count that
    // disagrees with the block is refused rather than trusted.
    if (valueCount != static_cast<std::size_t>(g.declaredValues))
        return u"Improper format of group array. The arrays hold " +
               std::u16string(qnIntToText(static_cast<std::int32_t>(valueCount), 10)) + u" values, not " +
               qnIntToText(g.declaredValues, 10) + u".";
    return {};
}

// Why the library refused the group: a name that another kind of item
// holds (a group may replace only a group), else unknown.
std::u16string RefusalReason(const std::u16string& title) {
    const std::u16string kind = StoredItemKind(title);
    if (kind.empty()) return std::u16string(kUnknownError);
    return std::u16string(kInvalidName) + u": \"" + std::u16string(qnTrimItemName(title)) +
           u"\" is the name of a stored " + kind + u".";
}

std::u16string SaveGroup(const CXlOper& block, const GroupLayout& g, const DisplayVectors& d) {
    const std::u16string user = UserName();
    std::vector<ArrayRun> runs;
    std::size_t valueCount = 0;
    std::u16string problem = CheckBlock(block, g, d, runs, valueCount);
    if (!problem.empty()) return problem;
    const std::vector<std::uint8_t> record = BuildRecord(block, g, runs, d, user, valueCount);
    const std::u16string title = block.Cell(0, 1).GetStringW();
    if (qnEntryPointTable.qnSaveArrayGroup(title.c_str(), record.data(), static_cast<std::int32_t>(record.size())) ==
        0)
        return RefusalReason(title);
    return {};
}

CXlOper* qnSaveArrayGroupImpl(CXlOper& result, const CXlOper& GroupTitleCell, short AreValuesReversed,
                              std::int32_t EarliestIndex, std::int32_t LatestIndex, std::int32_t EarliestIndexRow,
                              std::int32_t LastestIndexRow, std::int32_t NumberOfArrays,
                              std::int32_t NumberOfArrayValues, const CXlOper& theComments,
                              const CXlOper& theNumberFormats, const CXlOper& theColumnWidths) {
    // A display vector that cannot be converted ends the call with #VALUE!.
    DisplayVectors d{
        CVectorConvertParams<std::string>("theComments", XLA_ARRAY | XLA_DEFAULT_EMPTY, "").Convert(theComments),
        CVectorConvertParams<std::string>("theNumberFormats", XLA_ARRAY | XLA_DEFAULT_EMPTY, "")
            .Convert(theNumberFormats),
        CVectorConvertParams<double>("theColumnWidths", XLA_ARRAY | XLA_DEFAULT_EMPTY, 0.0).Convert(theColumnWidths)};
    const GroupLayout g{AreValuesReversed, EarliestIndex, LatestIndex, EarliestIndexRow, LastestIndexRow,
                        NumberOfArrays, NumberOfArrayValues};
    std::u16string problem;
    try {
        problem = SaveGroup(GroupTitleCell, g, d);
    } catch (...) {
        problem = std::u16string(kUnknownError);
    }
    if (problem.empty()) result.SetBool(true);
    else result.SetString(problem);
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::commands

QN_WORKSHEET_FUNCTION(qnSaveArrayGroup, qn::worksheet::commands::kQnSaveArrayGroupRow,
                      qn::worksheet::commands::qnSaveArrayGroupImpl)
