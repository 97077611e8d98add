#pragma once
// What a range of cells shows when an array formula is entered over it: the
// result cut to the range, and how Excel fills the rest of the range (a single
// row or column repeated across it, #N/A where the result does not reach).
// The rest is told, never built, so a range as large as the whole sheet is
// answered at once.
#include <string>

#include "host/host.h"

namespace qn::host {

struct RangeShown {
    // The result's own rows and columns that fall in the range (a single
    // value is one cell).
    Value cells;
    // How the rest of the range is filled, e.g. "#N/A in columns 3-16384;
    // #N/A in rows 4-1048576"; empty when the cells fill the range.
    std::string rest;
};

// What a range of rows x cols cells shows of a call's result.
RangeShown ShowInRange(const Value& result, int rows, int cols);

// The shown cells as lines of text, one per row, each column as wide as its
// widest cell (texts without quotes, empty cells as nothing); blank rows at
// the foot are told in one line, and the rest of the range in a last one.
std::string RangeLines(const RangeShown& shown);

}  // namespace qn::host
