#include "worksheet/utility/stored/series_rates_exhibit.h"

#include <algorithm>
#include <cmath>

#include "platform/excel/xlapi.h"
#include "worksheet/common/exhibit_plumbing.h"
#include "worksheet/common/padding_bound.h"
#include "worksheet/utility/cells.h"

namespace qn::worksheet::stored {
namespace {

constexpr int kLargestListRows = 1025;

// Copies rows [from, rows) of the list's first `width` columns to the
// result from row `to` on.
void CopyRows(CXlOper& result, const CXlOper& list, int width, int from, int to) {
    const int rows = list.GetRows();
    for (int r = from; r < rows; ++r)
        for (int c = 0; c < width; ++c) result.Cell(to + r - from, c).AssignScalar(list.Cell(r, c));
}

void WriteHeader(CXlOper& result, int width, double shift) {
    result.Cell(0, 0).SetString(u"@");
    if (width == 1) result.Cell(1, 0).SetNum(shift);
    else result.Cell(0, 1).SetNum(shift);
}

// The lists fill the calling range down to its last row, within the
// padding bound: a one-column list at least its rows and two more, a
// two-column list only a range that holds it and its header.
CXlOper* PlainList(CXlOper& result, const CXlOper& list, int width, double x, int callerRows) {
    const int rows = list.GetRows();
    const int header = x != 0.0 ? (width == 1 ? 2 : 1) : 0;
    if (width != 1 && callerRows < rows + header) return &result.SetError(xlerrValue);
    const int resultRows = qnPaddedRows(width == 1 ? rows + 2 : rows + header, width, callerRows);
    qnAllocResultArray(result, resultRows, width, CXlOper(u""));
    if (header != 0) WriteHeader(result, width, x);
    CopyRows(result, list, width, 0, header);
    return &result;
}

CXlOper* HeadedList(CXlOper& result, const CXlOper& list, int width, double x, int callerRows) {
    const int rows = list.GetRows();
    const int header = width == 1 ? 2 : 1;
    const double h = width == 1 ? list.Cell(1, 0).ToDouble() : list.Cell(0, 1).ToDouble();
    const double s = x + h;
    if (!std::isfinite(s)) return &result.SetError(xlerrValue);  // a shift past the largest double
    qnAllocResultArray(result, qnPaddedRows(rows + 2, width, callerRows), width, CXlOper(u""));
    if (s == 0.0) {
        CopyRows(result, list, width, header, 0);
    } else {
        WriteHeader(result, width, s);
        CopyRows(result, list, width, header, header);
    }
    return &result;
}

bool IsHeaded(const CXlOper& list) { return list.Cell(0, 0).IsString(); }

// Whether the first `columns` columns of the list hold NaN or an infinity,
// numbers no cell can hold, which are refused rather than given back.
bool HoldsNonFiniteNumber(const CXlOper& list, int columns) {
    const int rows = list.GetRows();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (utility::IsNonFiniteNumber(list.Cell(r, c))) return true;
    return false;
}

}  // namespace

CXlOper* qnSeriesRatesExhibit(CXlOper& result, const CXlOper& list, std::optional<double> elapsedYears,
                              std::optional<int> callerRows) {
    if (elapsedYears && *elapsedYears < 0.0) return &result.SetError(xlerrValue);
    const double x = elapsedYears.value_or(0.0);
    const int rows = list.GetRows();
    if (rows < 1 || rows > kLargestListRows) return &result.SetError(xlerrValue);
    const int width = std::min(list.GetCols(), 2);
    if (IsHeaded(list)) {
        const std::u16string first = list.Cell(0, 0).GetStringW();
        if (rows == 1 || first.empty() || first[0] != u'@') return &result.SetError(xlerrValue);
    }
    if (HoldsNonFiniteNumber(list, callerRows ? width : list.GetCols())) return &result.SetError(xlerrValue);
    if (!callerRows) {
        if (x != 0.0) return &result.SetError(xlerrValue);
        result = list;  // nothing to shift, and no range to size a result for
        return &result;
    }
    return IsHeaded(list) ? HeadedList(result, list, width, x, *callerRows)
                          : PlainList(result, list, width, x, *callerRows);
}

}  // namespace qn::worksheet::stored
