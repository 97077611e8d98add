#pragma once
// The size of the range a worksheet function is called from, and the first
// area of a reference operand.
#include "platform/excel/xlapi.h"
#include "platform/toolkit/xloper.h"

// True, with the rows and columns of the calling range, when Excel names a
// range (the first area of a multi-area reference); false when the call does
// not come from cells (a command, a macro) or Excel cannot say. Each caller
// decides what a false answer means for it.
bool XlGetCallerDims(int& rows, int& columns);

// The first area of a reference (xltypeSRef or xltypeRef, of either
// interface), 0-based and inclusive. False for anything that is no reference
// or a reference without areas.
bool XlGetReferenceArea(const CXlOper& reference, XLREF12& area);
