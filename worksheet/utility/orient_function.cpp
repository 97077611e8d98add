// qnOrient: a transposed, reversed, negated or rounded copy of a block.
#include <cmath>

#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "worksheet/common/operands.h"
#include "worksheet/utility/cells.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

constexpr int kNoRounding = -1;
constexpr int kMostDecimals = 15;

// A flag argument: missing or not convertible reads as FALSE.
bool FlagOf(const CXlOper& argument) {
    if (argument.IsMissing()) return false;
    bool ok = false;
    const bool value = argument.ToBool(&ok);
    return ok && value;
}

// The decimals to round to, or kNoRounding. A value that cannot be read
// counts as 0 (whole numbers), as Excel's own rounding takes it.
int DecimalsOf(const CXlOper& argument) {
    if (argument.IsMissing()) return kNoRounding;
    const int decimals = qnWholeOr(argument, 0);
    return decimals > kMostDecimals ? kNoRounding : decimals;
}

// Half away from zero to `decimals` places; never a negative zero. A value
// whose scaled form is no longer finite gives NaN, which the caller shows
// as #NUM!.
double RoundedAwayFromZero(double value, double scale) {
    double x = value * scale;
    x = x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    const double rounded = x / scale;
    if (!std::isfinite(rounded)) return NAN;
    return rounded == 0 ? 0.0 : rounded;
}

void RoundNumbers(CXlOper& result, int decimals) {
    const double scale = std::pow(10.0, decimals);
    for (int r = 0; r < result.GetRows(); ++r) {
        for (int c = 0; c < result.GetCols(); ++c) {
            CXlOper element = result.Cell(r, c);
            double v = 0;
            if (element.TryGetDouble(v)) SetFiniteNumber(element, RoundedAwayFromZero(v, scale));
        }
    }
}

CXlOper* qnOrientImpl(CXlOper& result, const CXlOper& Source, const CXlOper& Transpose, const CXlOper& Reverse,
                      const CXlOper& Negate, const CXlOper& RoundTo) {
    if (!Source.IsMulti()) return &result.SetError(xlerrValue);
    const int rows = Source.GetRows();
    const int cols = Source.GetCols();
    int callerRows = 0, callerCols = 0;
    if (!XlGetCallerDims(callerRows, callerCols)) return &result.SetError(xlerrNA);
    const bool transpose = FlagOf(Transpose);
    const bool reverse = FlagOf(Reverse);
    const bool negate = FlagOf(Negate);
    const int decimals = DecimalsOf(RoundTo);
    const bool fitted = transpose ? result.AllocArray(cols, rows) : result.AllocArray(rows, cols);
    if (!fitted) return &result.SetError(xlerrValue);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            // Reversing turns the whole block end to end.
            const CXlOper cell = reverse ? Source.Cell(rows - 1 - i, cols - 1 - j) : Source.Cell(i, j);
            CXlOper element = transpose ? result.Cell(j, i) : result.Cell(i, j);
            double v = 0;
            if (negate && cell.TryGetDouble(v)) SetFiniteNumber(element, v == 0 ? v : -v);
            else CopyCell(element, cell);
        }
    }
    if (decimals >= 0) RoundNumbers(result, decimals);
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(qnOrient, qn::worksheet::utility::kQnOrientRow, qn::worksheet::utility::qnOrientImpl)
