// qnHighAvg: the highest average of N values of one row or one column of
// compensation, adjacent or anywhere.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/convert.h"
#include "runtime/worksheet_support.h"
#include "worksheet/common/operands.h"
#include "worksheet/limits/pension_rows.h"

namespace qn::worksheet::limits {
namespace {

// The most values one average reads.
constexpr int kMostCompensationValues = 1200;

// The values of a row or a column, empty cells as 0; nothing when a cell
// holds something that is no number.
std::optional<std::vector<double>> CompensationValues(const CXlOper& range) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(range.GetCount()));
    for (int r = 0; r < range.GetRows(); ++r) {
        for (int c = 0; c < range.GetCols(); ++c) {
            const CXlOper cell = range.Cell(r, c);
            if (cell.IsNil() || cell.IsMissing()) {
                values.push_back(0.0);
                continue;
            }
            bool ok = false;
            const double value = cell.IsError() ? 0.0 : cell.ToDouble(&ok);
            if (!ok) return std::nullopt;
            values.push_back(value);
        }
    }
    return values;
}

CXlOper* qnHighAvgImpl(CXlOper& result, const CXlOper& CompData, std::int32_t NumberInAverage,
                       const CXlOper& AvgOption) {
    constexpr int kOptionDefaults = XLA_DEFAULT_EMPTY | XLA_DEFAULT_NONNUMERIC | XLA_DEFAULT_BLANK;
    const short option = CScalarConvertParams<short>("AvgOption", kOptionDefaults, 0).Convert(AvgOption);
    addin::CodeSetOf<kQnHighAvgRow, addin::ArgIndex(kQnHighAvgRow, u"AvgOption")>().Check(option, "AvgOption");

    const CXlOper data = qnCoercedValue(CompData);
    if (qnOmitted(data) || NumberInAverage < 1)
        return &result.SetError(xlerrValue);
    const int rows = data.GetRows();
    const int cols = data.GetCols();
    if (rows >= 2 && cols > 1) return &result.SetError(xlerrValue);
    const int count = rows < 2 ? cols : rows;
    if (count < 1 || count > kMostCompensationValues) return &result.SetError(xlerrValue);

    std::optional<std::vector<double>> values = CompensationValues(data);
    if (!values) {
        result.SetString(u"Array conversion problem.");
        return &result;
    }
    // NaN and the infinities come only from callers other than cells: no
    // average to hand back.
    if (!std::ranges::all_of(*values, [](double v) { return std::isfinite(v); }))
        return &result.SetError(xlerrValue);
    result.SetNum(qnHighestAverage(values->data(), NumberInAverage, count, option));
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::limits

QN_WORKSHEET_FUNCTION(qnHighAvg, qn::worksheet::limits::kQnHighAvgRow, qn::worksheet::limits::qnHighAvgImpl)
