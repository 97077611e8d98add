#include "worksheet/annuity/stored_data_exhibits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "addin/pooled_detail.h"
#include "platform/toolkit/caller.h"
#include "tables/array_type.h"
#include "tables/series_store.h"
#include "worksheet/annuity/exhibit_array.h"
#include "worksheet/common/padding_bound.h"

namespace qn::worksheet::annuity {
namespace {

// Fields of a stored record, read within its size (0 past the end).
class RecordView {
public:
    RecordView(const void* p, std::size_t size) : p_(static_cast<const std::uint8_t*>(p)), size_(p ? size : 0) {}
    template <class T>
    T Get(std::size_t offset) const {
        T v{};
        if (offset <= size_ && size_ - offset >= sizeof(T)) std::memcpy(&v, p_ + offset, sizeof(T));
        return v;
    }
    // A wide text at a byte offset (lowest bit ignored), ending at its
    // terminator or at the record's end.
    std::u16string Text(std::size_t offset) const {
        std::u16string text;
        for (offset &= ~std::size_t{1}; offset + 2 <= size_; offset += 2) {
            const char16_t c = Get<char16_t>(offset);
            if (c == 0) break;
            text.push_back(c);
        }
        return text;
    }
    bool Holds(std::size_t offset, std::size_t bytes) const { return offset <= size_ && size_ - offset >= bytes; }

private:
    const std::uint8_t* p_;
    std::size_t size_;
};

constexpr int kMaxRateRows = 1024;
constexpr std::size_t kSegmentsAt = 16, kSegmentBytes = 32;

void WriteRates(const RecordView& r, std::uint16_t layout, int segments, int row, int rows, CXlOper& result) {
    const int first = row;
    // Earliest segment (the last stored) first.
    for (int k = 0, s = segments - 1; row < rows && s >= 0; ++k, --s, ++row) {
        const std::size_t at = kSegmentsAt + static_cast<std::size_t>(s) * kSegmentBytes;
        if (layout == 1) result.Cell(row, 0).SetInt(k);
        else PutNum(result, row, 0, r.Get<double>(at));
        PutNum(result, row, 1, r.Get<double>(at + 8));
    }
    PutNum(result, first, 0, r.Get<std::uint16_t>(10));
}

}  // namespace

CXlOper* qnRateListExhibit(const void* record, std::size_t size, double elapsed, CXlOper& result) {
    int rows = 0, columns = 0;
    if (!XlGetCallerDims(rows, columns)) return &result.SetError(xlerrNA);
    const RecordView r(record, size);
    const std::uint16_t layout = r.Get<std::uint16_t>(8);
    const double singleRate = r.Get<double>(24);
    if (rows == 1 && columns == 1 && layout == 0) {
        result.SetNum(singleRate);
        return nullptr;
    }
    // Only the segments the record really holds are shown.
    const int stored = static_cast<int>(size > kSegmentsAt ? (size - kSegmentsAt) / kSegmentBytes : 0);
    const int segments = std::min<int>(r.Get<std::uint16_t>(12), stored);
    if (layout != 1 && rows < segments + (elapsed != 0.0 ? 1 : 0)) {
        result.SetString(u"!! Number of rates > exhibit size");
        return nullptr;
    }
    if (layout > 2) {
        result.SetString(u"Invalid rate format type");
        return nullptr;
    }
    const int arrayRows = std::min(rows, kMaxRateRows);
    qnAllocResultArray(result, arrayRows, 2, CXlOper(u""));
    int row = 0;
    if (elapsed != 0.0) {
        PutText(result, 0, 0, u"@");
        PutNum(result, 0, 1, elapsed);
        row = 1;
    }
    if (layout == 0) {
        PutNum(result, row, 0, 0.0);
        PutNum(result, row, 1, singleRate);
    } else {
        WriteRates(r, layout, segments, row, arrayRows, result);
    }
    return nullptr;
}

CXlOper* qnItemInfoExhibit(void* record, std::size_t size, CXlOper& result) {
    const qn::addin::PooledMemory held(record);
    int rows = 0, columns = 0;
    if (!XlGetCallerDims(rows, columns)) return &result.SetError(xlerrNA);
    static const char16_t* const kLabels[] = {u"Title", u"Description", u"Comments", u"Published Reference",
                                              u"Created By", u"Earliest Stored Rate", u"Latest Stored Rate",
                                              u"Earliest Allowed Rate", u"Latest Allowed Rate", u"Rates Stored"};
    const RecordView r(record, size);
    // Padded with empty texts to the calling range where that is larger,
    // within the bound of every padded result; beyond it the labels and
    // values alone.
    const qnResultSize shown = qnPaddedSize({10, 2}, {rows, columns});
    qnAllocResultArray(result, shown.rows, shown.columns, CXlOper(u""));
    for (int k = 0; k < 10; ++k) PutText(result, k, 0, kLabels[k]);
    for (int k = 0; k < 5; ++k) result.Cell(k, 1).SetString(r.Text(r.Get<std::uint16_t>(44 + 2 * k)));
    const std::size_t numbers[] = {32, 36, 8, 12, 40};
    for (int k = 0; k < 5; ++k) result.Cell(5 + k, 1).SetInt(r.Get<std::int32_t>(numbers[k]));
    return nullptr;
}

CXlOper* qnAvailableDataExhibit(qnDetailRecord* listing, CXlOper& result) {
    const qn::addin::PooledDetail held(listing);
    int rows = 0, columns = 0;
    if (listing == nullptr || !XlGetCallerDims(rows, columns)) return &result.SetError(xlerrNA);
    constexpr std::size_t kEntryBytes = 128, kNameEnd = 120;
    // Entries beyond the block are not read.
    const std::int32_t capacity = qnDetailRowCapacity(listing, kEntryBytes / sizeof(double));
    const std::int32_t n = std::clamp(listing->rowCount, 0, capacity);
    if (qnIsOneCell(rows, columns)) {
        qnExhibitSizeText(result, n + 3, 8);
        return nullptr;
    }
    // Padded to the calling range within the bound of every padded result.
    const qnResultSize shown = qnPaddedSize({n + 3, 8}, {rows, columns});
    qnAllocResultArray(result, shown.rows, shown.columns, CXlOper(u""));
    PutText(result, 0, 0, u"Available QN Data");
    const char16_t* const headers[] = {u"Mortality Table", u"Last changed (UTC)", nullptr, u"Projection Scale",
                                       u"Last changed (UTC)", nullptr, u"Interest Series", u"Last changed (UTC)"};
    for (int c = 0; c < 8; ++c)
        if (headers[c] != nullptr) PutText(result, 2, c, headers[c]);
    int next[3] = {3, 3, 3};
    for (std::int32_t e = 1; e < n; ++e) {
        const auto* at = reinterpret_cast<const std::uint8_t*>(listing->rows) + e * kEntryBytes;
        const RecordView entry(at, kEntryBytes);
        const RecordView name(at, kNameEnd);  // the name never runs into the time
        const std::uint16_t code = entry.Get<std::uint16_t>(0);
        const int pair = code >= qnKindMortality && code <= qnKindDisability ? 0
                         : code == qnKindScale                                ? 1
                         : code == qnInterestSeriesType                       ? 2
                                                                              : -1;
        if (pair < 0) continue;
        result.Cell(next[pair], 3 * pair).SetString(name.Text(2));
        PutNum(result, next[pair], 3 * pair + 1, entry.Get<double>(120));
        ++next[pair];
    }
    return nullptr;
}

}  // namespace qn::worksheet::annuity
