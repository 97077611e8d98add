// EmployeeExhibit and qnEmployeeExhibit: one record of a data table (one
// employee per row, one field per column) shown as a readable exhibit: the
// individual fields with their names, values and types, and one item/value
// block per array field.
#include <algorithm>
#include <cstdint>

#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "platform/toolkit/convert.h"
#include "worksheet/utility/cells.h"
#include "worksheet/utility/exhibit_fields.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

enum FieldTypeOption { kUseTypes = 0, kTypesNotChecked = 1, kNoTypes = 2 };

constexpr int kOptionDefaults = XLA_DEFAULT_EMPTY | XLA_DEFAULT_NONNUMERIC | XLA_DEFAULT_BLANK;
// Excel's row limit: an exhibit never asks for more rows than a sheet has.
constexpr std::int64_t kMostExhibitRows = 1048576;

constexpr std::u16string_view kResize = u"Resize EmployeeExhibit to see data.";
constexpr std::u16string_view kNotARange = u"DataRange must be a range holding your data.";
constexpr std::u16string_view kInvalidWithoutTypes =
    u"Invalid data.  Data range format:  Row 1 = FieldNames; Rows2+ = Data records.";
constexpr std::u16string_view kInvalidWithTypes =
    u"Invalid data.  Data range format:  Row 1 = FieldNames; Rows2 = FieldTypes; Rows3+ = Data records.";
constexpr std::u16string_view kNoData = u"No data";

// The text a field's type shows: "Any" for a table without types, else the
// type cell as written.
std::u16string TypeText(const CXlOper& table, int column, bool hasTypes) {
    if (!hasTypes) return u"Any";
    bool ok = false;
    std::u16string text = table.Cell(1, column).ToWString(&ok);
    return ok ? text : std::u16string();
}

void WriteLabels(CXlOper& exhibit, bool withArrays) {
    exhibit.Cell(0, 0).SetString(u"Individual Fields:");
    exhibit.Cell(3, 0).SetString(u"Field Name");
    exhibit.Cell(3, 1).SetString(u"Field Data");
    exhibit.Cell(3, 2).SetString(u"Field Type");
    if (!withArrays) return;
    exhibit.Cell(0, 4).SetString(u"Array Data:");
    exhibit.Cell(2, 4).SetString(u"Field Name");
    exhibit.Cell(3, 4).SetString(u"Field Type");
    exhibit.Cell(5, 4).SetString(u"Lower Bound");
    exhibit.Cell(6, 4).SetString(u"Upper Bound");
    exhibit.Cell(8, 4).SetString(u"Field Data");
}

void WriteArrayField(CXlOper& exhibit, const CXlOper& table, const ExhibitField& f, int block, int record,
                     bool hasTypes) {
    const int o = 2 * block + 5;
    exhibit.Cell(2, o).SetString(f.name);
    exhibit.Cell(3, o).SetString(TypeText(table, f.column, hasTypes));
    exhibit.Cell(5, o).SetInt(f.lower);
    exhibit.Cell(6, o).SetInt(f.upper);
    exhibit.Cell(8, o).SetString(u"Item");
    exhibit.Cell(8, o + 1).SetString(u"Value");
    const std::int64_t shown = std::min<std::int64_t>(f.Width(), exhibit.GetRows() - 9);
    for (std::int64_t i = 0; i < shown; ++i) {
        exhibit.Cell(static_cast<int>(i + 9), o).SetNum(static_cast<double>(f.lower + i));
        CXlOper value = exhibit.Cell(static_cast<int>(i + 9), o + 1);
        CopyCell(value, table.Cell(record, f.column + static_cast<int>(i)));
    }
}

CXlOper* WriteExhibit(CXlOper& result, const CXlOper& table, const ExhibitHeader& h, int record, bool hasTypes) {
    const std::int64_t rows = std::min(std::max(h.individualCount + 4, h.longestArray + 9), kMostExhibitRows);
    const std::int64_t cols = h.arrayCount > 0 ? 2 * h.arrayCount + 5 : 3;
    if (!result.AllocArray(static_cast<int>(rows), static_cast<int>(cols), EmptyText()))
        return &result.SetError(xlerrValue);
    WriteLabels(result, h.arrayCount > 0);
    int individual = 0, block = 0;
    for (const ExhibitField& f : h.fields) {
        if (f.isArray) {
            WriteArrayField(result, table, f, block++, record, hasTypes);
            continue;
        }
        const int row = 4 + individual++;
        result.Cell(row, 0).SetString(f.name);
        CXlOper value = result.Cell(row, 1);
        CopyCell(value, table.Cell(record, f.column));
        result.Cell(row, 2).SetString(TypeText(table, f.column, hasTypes));
    }
    return &result;
}

CXlOper* ExhibitFor(CXlOper& result, const CXlOper& DataRange, std::int32_t RecordNumber, short option) {
    const bool hasTypes = option != kNoTypes;
    const int headerRows = hasTypes ? 2 : 1;
    int callerRows = 0, callerCols = 0;
    if (!XlGetCallerDims(callerRows, callerCols)) return &result.SetError(xlerrNA);
    if (callerRows == 1 && callerCols == 1) return &result.SetString(kResize);
    const int rows = DataRange.IsMissing() ? 0 : DataRange.GetRows();
    const int cols = DataRange.IsMissing() ? 0 : DataRange.GetCols();
    if (rows == 1 && cols == 1) return &result.SetString(kNotARange);
    if (rows < headerRows + 1 && cols < 2) return &result.SetString(hasTypes ? kInvalidWithTypes : kInvalidWithoutTypes);
    const std::int64_t records = std::max(0, rows - headerRows);
    if (RecordNumber < 1 || RecordNumber > records) return &result.SetString(kNoData);
    const HeaderReading reading = ReadExhibitHeader(DataRange, cols, option == kUseTypes);
    if (!reading.message.empty()) return &result.SetString(reading.message);
    return WriteExhibit(result, DataRange, reading.header, headerRows - 1 + RecordNumber, hasTypes);
}

CXlOper* EmployeeExhibitImpl(CXlOper& result, const CXlOper& DataRange, std::int32_t RecordNumber,
                             const CXlOper& FieldTypeOptions) {
    const short option = CScalarConvertParams<short>("FieldTypeOptions", kOptionDefaults, kUseTypes)
                             .Convert(FieldTypeOptions);
    addin::CodeSetOf<kEmployeeExhibitRow, addin::ArgIndex(kEmployeeExhibitRow, u"FieldTypeOptions")>().Check(
        option, "FieldTypeOptions");
    return ExhibitFor(result, DataRange, RecordNumber, option);
}

// The same exhibit; the option is first checked as a 32-bit code.
CXlOper* qnEmployeeExhibitImpl(CXlOper& result, const CXlOper& DataRange, std::int32_t RecordNumber,
                               const CXlOper& FieldTypeOptions) {
    const int option =
        CScalarConvertParams<int>("FieldTypeOptions", kOptionDefaults, kUseTypes).Convert(FieldTypeOptions);
    addin::CodeSetOf<kQnEmployeeExhibitRow, addin::ArgIndex(kQnEmployeeExhibitRow, u"FieldTypeOptions")>()
        .Check(option, "FieldTypeOptions");
    return EmployeeExhibitImpl(result, DataRange, RecordNumber, FieldTypeOptions);
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(EmployeeExhibit, qn::worksheet::utility::kEmployeeExhibitRow,
                      qn::worksheet::utility::EmployeeExhibitImpl)
QN_WORKSHEET_FUNCTION(qnEmployeeExhibit, qn::worksheet::utility::kQnEmployeeExhibitRow,
                      qn::worksheet::utility::qnEmployeeExhibitImpl)
