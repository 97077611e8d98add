// qnSkip: every n-th cell of a single row or column, copied, or summed one
// by one or in groups of n successive cells.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "platform/toolkit/convert.h"
#include "worksheet/common/operands.h"
#include "worksheet/utility/cells.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

enum SkipRequest : short { kEveryNth = 0, kSumEveryNth = 1, kSumGroups = 2 };

// Excel's largest result lines: rows of a column, columns of a row.
constexpr std::int64_t kMaxColumnLength = 1048576;
constexpr std::int64_t kMaxRowLength = 16384;

// The cells of a single row or column as one line.
struct Line {
    const CXlOper& source;
    bool column;
    std::int64_t length;
    CXlOper At(std::int64_t p) const {
        return column ? source.Cell(static_cast<int>(p), 0) : source.Cell(0, static_cast<int>(p));
    }
    // A cell read as a number the lenient way: what cannot be read counts 0.
    double NumberAt(std::int64_t p) const { return qnNumberOr(At(p), 0.0); }
};

// The sum of every step-th cell from `first` to before `end`. A cell holding
// NaN or an infinity (no sheet cell can) makes it #VALUE!; a sum of finite
// cells too large for a double, #NUM!.
void SetSum(CXlOper& element, const Line& line, std::int64_t first, std::int64_t end, std::int64_t step) {
    double sum = 0;
    for (std::int64_t p = first; p < end; p += step) {
        const double value = line.NumberAt(p);
        if (!std::isfinite(value)) {
            element.SetError(xlerrValue);
            return;
        }
        sum += value;
    }
    SetFiniteNumber(element, sum);
}

CXlOper* SumEveryNth(CXlOper& result, const Line& line, std::int64_t first, std::int64_t n) {
    SetSum(result, line, first, line.length, n);
    return &result;
}

CXlOper* SkipArray(CXlOper& result, const Line& line, std::int64_t first, std::int64_t n, short request) {
    int callerRows = 0, callerCols = 0;
    if (!XlGetCallerDims(callerRows, callerCols)) return &result.SetError(xlerrNA);
    bool columnResult = line.column;
    if (callerRows > 1 && callerCols == 1) columnResult = true;
    if (callerRows == 1 && callerCols > 1) columnResult = false;
    const std::int64_t remaining = line.length - first;
    const std::int64_t groups = remaining <= 0 ? 0 : remaining / n + (remaining % n != 0 ? 1 : 0);
    // Groups beyond what Excel can show in one line are left out.
    const std::int64_t length = std::min(std::max(groups, std::int64_t{columnResult ? callerRows : callerCols}),
                                         columnResult ? kMaxColumnLength : kMaxRowLength);
    if (length <= 0) return &result.SetError(xlerrValue);
    const int size = static_cast<int>(length);
    if (!(columnResult ? result.AllocArray(size, 1, EmptyText()) : result.AllocArray(1, size, EmptyText())))
        return &result.SetError(xlerrValue);
    int next = 0;
    for (std::int64_t p = first; p < line.length && next < size; p += n, ++next) {
        CXlOper element = columnResult ? result.Cell(next, 0) : result.Cell(0, next);
        if (request == kEveryNth) {
            CopyCell(element, line.At(p));
            continue;
        }
        SetSum(element, line, p, std::min(p + n, line.length), 1);
    }
    return &result;
}

CXlOper* qnSkipImpl(CXlOper& result, const CXlOper& Source, const CXlOper& GroupEvery, const CXlOper& StartWith,
                    const CXlOper& Request) {
    const short request = CScalarConvertParams<short>("Request", XLA_DEFAULT_EMPTY, kEveryNth).Convert(Request);
    addin::CodeSetOf<kQnSkipRow, addin::ArgIndex(kQnSkipRow, u"Request")>().Check(request, "Request");
    if (Source.IsMissing() || GroupEvery.IsMissing()) return &result.SetError(xlerrValue);
    const int rows = Source.GetRows();
    const int cols = Source.GetCols();
    const std::int64_t n = qnWholeOr(GroupEvery, 0);
    const std::int64_t start = StartWith.IsMissing() ? 1 : qnWholeOr(StartWith, 0);
    if (rows < 1 || cols < 1 || (rows > 1 && cols > 1) || n < 1 || start < 1) return &result.SetError(xlerrValue);
    if (rows == 1 && cols == 1) {
        if (start == 1) CopyCell(result, Source.Cell(0, 0));
        else result = EmptyText();
        return &result;
    }
    const Line line{Source, rows > 1, rows > 1 ? rows : cols};
    if (request == kSumEveryNth) return SumEveryNth(result, line, start - 1, n);
    return SkipArray(result, line, start - 1, n, request);
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(qnSkip, qn::worksheet::utility::kQnSkipRow, qn::worksheet::utility::qnSkipImpl)
