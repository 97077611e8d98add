#pragma once
// What the utility bodies share when they fill result arrays: how far a
// result is padded to its calling range (worksheet/common/padding_bound.h),
// the empty text that arrays start with, copying a source cell as it is,
// numbers that are never NaN or infinite.
#include <cmath>
#include <string_view>

#include "platform/excel/xlapi.h"
#include "platform/toolkit/xloper.h"
#include "worksheet/common/padding_bound.h"

namespace qn::worksheet::utility {

// The fill value of result arrays: a text of length 0.
inline const CXlOper& EmptyText() {
    static const CXlOper empty{std::u16string_view()};
    return empty;
}

// An array of no rows or no columns: only a caller other than Excel's
// cells makes one.
inline bool HasNoCells(const CXlOper& argument) {
    return argument.IsMulti() && (argument.GetRows() < 1 || argument.GetCols() < 1);
}

// True for a number no cell can hold: NaN or an infinity. Only a caller
// other than Excel's cells hands such an operand over.
inline bool IsNonFiniteNumber(const CXlOper& cell) {
    double value = 0;
    return cell.TryGetDouble(value) && !std::isfinite(value);
}

// Copies a number, text, boolean, error or empty cell into an element; a
// number no cell can hold becomes #VALUE! rather than being passed on.
inline void CopyCell(CXlOper& element, const CXlOper& source) {
    if (IsNonFiniteNumber(source)) element.SetError(xlerrValue);
    else element.AssignScalar(source);
}

// Copies a cell unless it is empty: the element keeps what it holds.
inline void CopyFilledCell(CXlOper& element, const CXlOper& source) {
    if (!source.IsNil()) CopyCell(element, source);
}

// Excel cannot hold NaN or infinity in a cell: such a value becomes #NUM!.
inline void SetFiniteNumber(CXlOper& element, double value) {
    if (std::isfinite(value)) element.SetNum(value);
    else element.SetError(xlerrNum);
}

}  // namespace qn::worksheet::utility
