#pragma once
// The size of the range a worksheet function is called from.
#include "platform/toolkit/xloper.h"

// True, with the rows and columns of the calling range, when Excel names a
// range (the first area of a multi-area reference); false when the call does
// not come from cells (a command, a macro) or Excel cannot say. Each caller
// decides what a false answer means for it.
bool XlGetCallerDims(int& rows, int& columns);
