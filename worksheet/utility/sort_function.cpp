// qnSortV: the rows of a block sorted by one of its columns. The sort moves
// 24-byte row entries in scratch memory, never the cells; the cells are read
// again only when the sorted rows are written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "addin/code_set.h"
#include "addin/pooled_detail.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "platform/toolkit/convert.h"
#include "runtime/memory_pool.h"
#include "runtime/worksheet_support.h"
#include "worksheet/utility/cells.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

using SortEntry = qnSortRecordOf<CXlOper>;
static_assert(sizeof(SortEntry) == 24, "a sort entry is a row, a key column and the source");

constexpr int kMostRows = 980000;
constexpr std::u16string_view kTooManyRows = u"Too many rows";
constexpr std::u16string_view kKeyBeyond = u"Key column is beyond the columns of the source range.";
constexpr std::u16string_view kEmptyMarker = u"<EMPTY>";

// Detail records as the pool declares them, less their header: the entries
// that fit behind it.
constexpr std::int64_t kSmallRecordEntries = (qnDetailSmallBytes - sizeof(qnDetailRecord)) / sizeof(SortEntry);
constexpr std::int64_t kLargeRecordEntries = (qnDetailLargeBytes - sizeof(qnDetailRecord)) / sizeof(SortEntry);
constexpr std::int32_t kSmallRecordFrequency = 12;
constexpr std::int32_t kLargeRecordFrequency = 365;

// Room for one entry per row: a pooled detail record when the entries fit
// it, else an index of its own sized to the rows. Never written past.
class SortScratch {
public:
    explicit SortScratch(std::int64_t rows) {
        if (rows > kLargeRecordEntries) {
            own_.resize(static_cast<std::size_t>(rows));
            entries_ = own_.data();
            return;
        }
        record_ = addin::PooledDetail::Acquire(rows <= kSmallRecordEntries ? kSmallRecordFrequency
                                                                           : kLargeRecordFrequency);
        if (record_) entries_ = reinterpret_cast<SortEntry*>(record_->rows);
    }
    SortScratch(const SortScratch&) = delete;
    SortScratch& operator=(const SortScratch&) = delete;
    SortEntry* Entries() const { return entries_; }

private:
    addin::PooledDetail record_;
    std::vector<SortEntry> own_;
    SortEntry* entries_ = nullptr;
};

// The key of each row, read once. A number that is not a number (never
// from Excel) ranks with the errors so that the order stays consistent.
std::vector<qnSortKey> KeysOf(const CXlOper& range, int rows, int keyColumn) {
    std::vector<qnSortKey> keys;
    keys.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        keys.push_back(qnSortKeyOf(range.Cell(r, keyColumn)));
        if (keys.back().kind == qnSortKey::Number && std::isnan(keys.back().number)) keys.back().kind = qnSortKey::Other;
    }
    return keys;
}

// Rows in key order, descending being the exact reverse; rows whose keys rank
// equal keep their order in the source (the sort is stable).
void SortEntries(SortEntry* entries, int rows, const std::vector<qnSortKey>& keys, bool descending) {
    std::sort(entries, entries + rows, [&](const SortEntry& a, const SortEntry& b) {
        const qnSortKey& ka = keys[static_cast<std::size_t>(a.row)];
        const qnSortKey& kb = keys[static_cast<std::size_t>(b.row)];
        const int order = descending ? qnCompareSortKeys(kb, ka) : qnCompareSortKeys(ka, kb);
        return order != 0 ? order < 0 : a.row < b.row;
    });
}

CXlOper* SingleRow(CXlOper& result, const CXlOper& range, int cols) {
    if (!result.AllocArray(1, cols, EmptyText())) return &result.SetError(xlerrValue);
    for (int j = 0; j < cols; ++j) {
        CXlOper element = result.Cell(0, j);
        CopyCell(element, range.Cell(0, j));
    }
    return &result;
}

// The sorted block at the top left of the calling range, or of the block's
// own size when that is larger; empty texts fill the rest. A range that
// would take more than qnMostPaddedCells cells gets the block alone, and Excel
// shows #N/A beyond it.
CXlOper* WriteSorted(CXlOper& result, const CXlOper& range, const SortEntry* entries, int rows, int cols) {
    int callerRows = 0, callerCols = 0;
    if (!XlGetCallerDims(callerRows, callerCols)) callerRows = callerCols = 0;
    const qnResultSize out = qnPaddedSize({rows, cols}, {callerRows, callerCols});
    const bool padded = out.rows > rows || out.columns > cols;
    if (!result.AllocArray(out.rows, out.columns, padded ? EmptyText() : CXlOper()))
        return &result.SetError(xlerrValue);
    const CXlOper marker{kEmptyMarker};
    for (int k = 0; k < rows; ++k) {
        for (int j = 0; j < cols; ++j) {
            const CXlOper cell = range.Cell(static_cast<int>(entries[k].row), j);
            CXlOper element = result.Cell(k, j);
            CopyCell(element, cell.IsNil() ? marker : cell);
        }
    }
    return &result;
}

CXlOper* qnSortVImpl(CXlOper& result, const CXlOper& SortRange, const CXlOper& SortOrder, const CXlOper& KeyColumn) {
    constexpr int kDefaults = XLA_DEFAULT_EMPTY | XLA_DEFAULT_NONNUMERIC | XLA_DEFAULT_BLANK;
    const short order = CScalarConvertParams<short>("SortOrder", kDefaults, 0).Convert(SortOrder);
    addin::CodeSetOf<kQnSortVRow, addin::ArgIndex(kQnSortVRow, u"SortOrder")>().Check(order, "SortOrder");
    const int key = CScalarConvertParams<int>("KeyColumn", kDefaults, 1).Convert(KeyColumn);
    const int rows = SortRange.IsMulti() ? SortRange.GetRows() : 0;
    const int cols = SortRange.IsMulti() ? SortRange.GetCols() : 0;
    if (rows > kMostRows) return &result.SetString(kTooManyRows);
    if (key > cols || key < 0) return &result.SetString(kKeyBeyond);
    if (rows == 1) return SingleRow(result, SortRange, cols);
    // Column 0 names no column: refused before anything is sorted.
    if (key == 0 && rows > 1) return &result.SetError(xlerrValue);
    SortScratch scratch(rows);
    SortEntry* entries = scratch.Entries();
    if (entries == nullptr) return &result.SetError(xlerrNull);
    for (int r = 0; r < rows; ++r) entries[r] = SortEntry{r, key - 1, &SortRange};
    if (rows > 1) SortEntries(entries, rows, KeysOf(SortRange, rows, key - 1), order == 1);
    return WriteSorted(result, SortRange, entries, rows, cols);
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(qnSortV, qn::worksheet::utility::kQnSortVRow, qn::worksheet::utility::qnSortVImpl)
