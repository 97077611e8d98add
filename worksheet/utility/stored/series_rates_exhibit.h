#pragma once
// The array form of qnInterestSeries: a rate list (one column of rates, or
// (time, rate) pairs) given back with its "@" shift header written,
// rewritten or dropped.
#include <optional>

#include "platform/toolkit/xloper.h"

namespace qn::worksheet::stored {

// callerRows: rows of the calling range, nothing when not called from cells.
// elapsedYears: nothing when not given. Fills result or answers #VALUE!.
CXlOper* qnSeriesRatesExhibit(CXlOper& result, const CXlOper& list, std::optional<double> elapsedYears,
                              std::optional<int> callerRows);

}  // namespace qn::worksheet::stored
