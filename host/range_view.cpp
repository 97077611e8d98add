#include "host/range_view.h"

#include "platform/excel/xlapi.h"

namespace qn::host {

namespace {

// The cell (row, col) of the range, with Excel's fill rules: a single value
// fills the range; an array of one row (column) repeats down (across) it;
// beyond the array otherwise #N/A.
Value CellShown(const Value& result, int row, int col) {
    if (result.kind != Value::Kind::Multi) return result;
    const int r = result.rows == 1 ? 0 : row;
    const int c = result.cols == 1 ? 0 : col;
    if (r >= result.rows || c >= result.cols) return Value::Error(xlerrNA);
    return result.items[static_cast<std::size_t>(r) * static_cast<std::size_t>(result.cols) +
                        static_cast<std::size_t>(c)];
}

}  // namespace

Value ShowInRange(const Value& result, int rows, int cols) {
    std::vector<Value> cells;
    cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) cells.push_back(CellShown(result, row, col));
    return Value::Array(rows, cols, std::move(cells));
}

}  // namespace qn::host
