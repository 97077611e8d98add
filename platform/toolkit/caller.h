#pragma once
// The toolkit's questions about references: the size of the range of cells a
// worksheet function was entered in (Excel's caller), and the first area of a
// reference operand.
#include "platform/excel/xlapi.h"
#include "platform/toolkit/xloper.h"

// Rows and columns of the calling range. False (rows and columns 0) when the
// function was not called from cells, for example from a command or a macro.
bool XlGetCallerDims(int& rows, int& columns);

// The first area of a reference (xltypeSRef or xltypeRef, of either
// interface), 0-based and inclusive. False for anything that is no reference
// or a reference without areas.
bool XlGetReferenceArea(const CXlOper& reference, XLREF12& area);
