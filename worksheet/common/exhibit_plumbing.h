#pragma once
// What the exhibit bodies of every family do around their cells: read the
// size of the range the call is entered over (XlGetCallerDims, the one
// reader), answer that size in one cell, and make the result array.
#include "platform/toolkit/caller.h"
#include "platform/toolkit/xloper.h"

// True for a call entered in a single cell, where an exhibit answers the
// size it needs instead of its cells.
constexpr bool qnIsOneCell(int callerRows, int callerColumns) { return callerRows == 1 && callerColumns == 1; }

// Makes the result the one-cell text "qnExhibit Rows=<rows> Columns=<columns>".
void qnExhibitSizeText(CXlOper& result, int rows, int columns);

// Makes the result a rows x columns array of `fill`, or of `numbers` in
// their rows; throws CXlErrorException(#VALUE!) for an empty size and for an
// array that cannot be made (beyond the sheet, numbers outside it, or no
// memory), so the body's failure path answers instead of a half-made result.
void qnAllocResultArray(CXlOper& result, int rows, int columns, const CXlOper& fill,
                        const CXlNumberRows& numbers = {});
