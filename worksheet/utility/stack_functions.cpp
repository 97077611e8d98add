// qnStack turns a block into one column; qnUnstack cuts one column into
// pieces laid side by side or one under another. Both results fill the range
// they are entered in, empty texts where the source does not reach, up to
// qnMostPaddedCells cells; a larger range gets the source's cells cut to it.
#include <algorithm>
#include <cstdint>

#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "worksheet/utility/cells.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

// Excel's row limit: the most cells one column can show.
constexpr std::int64_t kMaxStackedCells = 1048576;

CXlOper* qnStackImpl(CXlOper& result, const CXlOper& Source, short Order) {
    addin::CodeSetOf<kQnStackRow, addin::ArgIndex(kQnStackRow, u"Order")>().Check(Order, "Order");
    if (!Source.IsMulti()) return &result.SetError(xlerrValue);
    const int rows = Source.GetRows();
    const int cols = Source.GetCols();
    if (HasNoCells(Source)) return &result.SetError(xlerrValue);
    if (cols > kMaxStackedCells / rows) return &result.SetError(xlerrNum);
    int callerRows = 0, callerCols = 0;
    if (!XlGetCallerDims(callerRows, callerCols)) return &result.SetError(xlerrNA);
    // The calling column, cut where it is shorter than the source; a
    // column within the bound is padded with empty texts.
    const int length = qnPadsToRange(callerRows, 1)
                           ? callerRows
                           : static_cast<int>(std::min<std::int64_t>(callerRows, std::int64_t{rows} * cols));
    if (!result.AllocArray(length, 1, EmptyText())) return &result.SetError(xlerrValue);
    // Order 0 walks down each column in turn, Order 1 along each row.
    const int outer = Order == 0 ? cols : rows;
    const int inner = Order == 0 ? rows : cols;
    int next = 0;
    for (int o = 0; o < outer && next < length; ++o) {
        for (int i = 0; i < inner && next < length; ++i, ++next) {
            CXlOper element = result.Cell(next, 0);
            CopyFilledCell(element, Order == 0 ? Source.Cell(i, o) : Source.Cell(o, i));
        }
    }
    return &result;
}

CXlOper* qnUnstackImpl(CXlOper& result, const CXlOper& SourceColumn, std::int32_t unStackSize, short Order) {
    addin::CodeSetOf<kQnUnstackRow, addin::ArgIndex(kQnUnstackRow, u"Order")>().Check(Order, "Order");
    if (!SourceColumn.IsMulti() || unStackSize <= 0) return &result.SetError(xlerrValue);
    const int rows = SourceColumn.GetRows();
    if (SourceColumn.GetCols() > 1) return &result.SetError(xlerrValue);
    int callerRows = 0, callerCols = 0;
    if (!XlGetCallerDims(callerRows, callerCols)) return &result.SetError(xlerrNA);
    // The calling range padded with empty texts, while it is within the
    // bound; a larger one gets the pieces cut to it (what it cannot show is
    // never built) and Excel shows #N/A beyond them.
    const std::int64_t length = std::min<std::int64_t>(unStackSize, rows);
    const std::int64_t count = (std::int64_t{rows} + unStackSize - 1) / unStackSize;
    const bool padded = qnPadsToRange(callerRows, callerCols);
    const int outRows =
        padded ? callerRows : static_cast<int>(std::min<std::int64_t>(callerRows, Order == 0 ? length : count));
    const int outCols =
        padded ? callerCols : static_cast<int>(std::min<std::int64_t>(callerCols, Order == 0 ? count : length));
    if (!result.AllocArray(outRows, outCols, EmptyText())) return &result.SetError(xlerrValue);
    // Each piece of unStackSize cells starts a new column (Order 0) or
    // row (Order 1); cells that fall outside the range are consumed
    // without being shown, so the pieces stay aligned.
    const int pieces = Order == 0 ? outCols : outRows;
    const std::int64_t shown = Order == 0 ? outRows : outCols;
    std::int64_t k = 0;
    for (int piece = 0; piece < pieces && k < rows; ++piece) {
        for (std::int64_t at = 0; at < unStackSize && k < rows; ++at, ++k) {
            if (at >= shown) continue;
            CXlOper element = Order == 0 ? result.Cell(static_cast<int>(at), piece)
                                         : result.Cell(piece, static_cast<int>(at));
            CopyFilledCell(element, SourceColumn.Cell(static_cast<int>(k), 0));
        }
    }
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(qnStack, qn::worksheet::utility::kQnStackRow, qn::worksheet::utility::qnStackImpl)
QN_WORKSHEET_FUNCTION(qnUnstack, qn::worksheet::utility::kQnUnstackRow, qn::worksheet::utility::qnUnstackImpl)
