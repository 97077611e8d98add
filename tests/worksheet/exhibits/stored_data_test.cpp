// Exhibits of stored records sized to a calling range that a stand-in Excel
// callback reports; records truncated or with offsets past their end.
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolkit/entries.h"
#include "tests/worksheet/exhibits/exhibit_record.h"
#include "worksheet/annuity/stored_data_exhibits.h"

namespace {
using namespace qn::worksheet::annuity;
using namespace exhibittest;

int g_rows = 0, g_cols = 0;
int FakeExcel(int xlfn, int, LPXLOPER12*, LPXLOPER12 result) {
    if (xlfn != xlfCaller || g_rows == 0) return xlretFailed;
    result->xltype = xltypeSRef;
    result->val.sref.count = 1;
    result->val.sref.ref = {0, g_rows - 1, 0, g_cols - 1};
    return xlretSuccess;
}

class StoredData : public ::testing::Test {
protected:
    void SetUp() override {
        BindEntryPoints();
        qn::addin::qnEntryPointTable.qn_ReleasePooledMemoryPtr = &qn_ReleasePooledMemoryPtr;
        SetExcel12EntryPt(&FakeExcel);
    }
    void TearDown() override { SetExcel12EntryPt(nullptr); }
    static void From(int rows, int cols) { g_rows = rows, g_cols = cols; }
};

// A rate record: layout, timing code, segments (origin, rate) latest first.
std::vector<std::uint8_t> RateRecord(std::uint16_t layout, std::uint16_t timing,
                                     const std::vector<std::pair<double, double>>& segments) {
    std::vector<std::uint8_t> r(16 + 32 * segments.size());
    const std::uint16_t count = static_cast<std::uint16_t>(segments.size());
    std::memcpy(&r[8], &layout, 2);
    std::memcpy(&r[10], &timing, 2);
    std::memcpy(&r[12], &count, 2);
    for (std::size_t k = 0; k < segments.size(); ++k) {
        std::memcpy(&r[16 + 32 * k], &segments[k].first, 8);
        std::memcpy(&r[24 + 32 * k], &segments[k].second, 8);
    }
    return r;
}

TEST_F(StoredData, RateLists) {
    CXlOper result;
    const auto one = RateRecord(0, 0, {{0, 0.045}});
    From(1, 1);
    qnRateListExhibit(one.data(), one.size(), 5.0, result);
    EXPECT_EQ(result.GetNum(), 0.045);
    From(3, 2);
    qnRateListExhibit(one.data(), one.size(), 2.5, result);
    EXPECT_EQ(result.Cell(0, 0).GetStringW(), u"@");
    EXPECT_EQ(result.Cell(0, 1).GetNum(), 2.5);
    EXPECT_EQ(result.Cell(1, 1).GetNum(), 0.045);
    EXPECT_EQ(result.Cell(2, 0).GetStringW(), u"");

    const auto pairs = RateRecord(2, 65535, {{4, 0.05}, {3, 0.04}, {2, 0.03}, {1, 0.02}, {0, 0.01}});
    qnRateListExhibit(pairs.data(), pairs.size(), 0.0, result);
    EXPECT_EQ(result.GetStringW(), u"!! Number of rates > exhibit size");
    const auto yearly = RateRecord(1, 0, {{4, 0.05}, {3, 0.04}, {2, 0.03}, {1, 0.02}, {0, 0.01}});
    qnRateListExhibit(yearly.data(), yearly.size(), 0.0, result);
    ASSERT_EQ(result.GetRows(), 3);
    EXPECT_EQ(result.Cell(0, 1).GetNum(), 0.01);
    EXPECT_EQ(result.Cell(2, 1).GetNum(), 0.03);
    From(2000, 2);
    qnRateListExhibit(pairs.data(), pairs.size(), 0.0, result);
    EXPECT_EQ(result.GetRows(), 1024);
    EXPECT_EQ(result.Cell(0, 0).GetNum(), 65535.0);  // the stored timing code
    EXPECT_EQ(result.Cell(4, 1).GetNum(), 0.05);
    // A count larger than the record holds shows only the stored segments.
    auto cut = pairs;
    cut.resize(16 + 32 * 2);
    qnRateListExhibit(cut.data(), cut.size(), 0.0, result);
    EXPECT_EQ(result.Cell(0, 1).GetNum(), 0.04);
    EXPECT_EQ(result.Cell(1, 1).GetNum(), 0.05);
    EXPECT_EQ(result.Cell(2, 1).GetStringW(), u"");
    From(0, 0);
    EXPECT_EQ(qnRateListExhibit(one.data(), one.size(), 0.0, result)->GetError(), 42);
}

TEST_F(StoredData, SeriesInformationTextsEndAtTheRecord) {
    // Texts at 56 ("Rates"), and an unterminated one running to the end.
    const std::u16string title = u"Rates";
    std::vector<std::uint8_t> r(56 + 2 * (title.size() + 1) + 6, 0);
    std::memcpy(&r[56], title.data(), 2 * title.size());
    const std::size_t tail = 56 + 2 * (title.size() + 1);
    std::memcpy(&r[tail], u"abc", 6);  // no terminator before the end
    const std::uint16_t offsets[] = {56, static_cast<std::uint16_t>(tail), 60000, 0, 0};
    std::memcpy(&r[44], offsets, sizeof offsets);
    const std::int32_t count = 12;
    std::memcpy(&r[40], &count, 4);
    void* pooled = qnPoolDuplicate(r.data(), static_cast<std::uint32_t>(r.size()), qnPoolWait::unbounded);
    const std::int32_t before = FreeDetailBlocks();
    From(20, 3);
    CXlOper result;
    qnItemInfoExhibit(pooled, r.size(), result);
    EXPECT_EQ(FreeDetailBlocks(), before + 1);
    ASSERT_EQ(result.GetRows(), 20);
    ASSERT_EQ(result.GetCols(), 3);
    EXPECT_EQ(result.Cell(0, 0).GetStringW(), u"Title");
    EXPECT_EQ(result.Cell(0, 1).GetStringW(), u"Rates");
    EXPECT_EQ(result.Cell(1, 1).GetStringW(), u"abc");
    EXPECT_EQ(result.Cell(2, 1).GetStringW(), u"");
    EXPECT_EQ(result.Cell(9, 1).GetNum(), 12.0);
    EXPECT_EQ(result.Cell(15, 2).GetStringW(), u"");
}

TEST_F(StoredData, AvailableDataListsThreeKinds) {
    qnDetailRecord* d = AcquireDetailMemory(1);
    auto put = [&](int e, std::uint16_t code, std::u16string_view name, double t) {
        auto* at = reinterpret_cast<std::uint8_t*>(d->rows) + 128 * e;
        std::memset(at, 0, 128);
        std::memcpy(at, &code, 2);
        std::memcpy(at + 2, name.data(), 2 * name.size());
        std::memcpy(at + 120, &t, 8);
    };
    put(0, 0, u"header", 0);
    put(1, 2644, u"Standard Ultimate Life Table", 1.5);
    put(2, 29989, u"An array group", 2.0);
    put(3, 3803, u"Corporate Yields", 3.0);
    put(4, 2646, u"Turnover", 4.0);
    d->rowCount = 5;
    CXlOper result;
    From(10, 8);
    qnAvailableDataExhibit(d, result);
    EXPECT_EQ(result.Cell(0, 0).GetStringW(), u"Available QN Data");
    EXPECT_EQ(result.Cell(3, 0).GetStringW(), u"Standard Ultimate Life Table");
    EXPECT_EQ(result.Cell(4, 0).GetStringW(), u"Turnover");
    EXPECT_EQ(result.Cell(3, 6).GetStringW(), u"Corporate Yields");
    EXPECT_EQ(result.Cell(3, 7).GetNum(), 3.0);
    EXPECT_EQ(result.Cell(5, 0).GetStringW(), u"");
    qnDetailRecord* big = AcquireDetailMemory(1);
    big->rowCount = 40;
    From(1, 1);
    qnAvailableDataExhibit(big, result);
    EXPECT_EQ(result.GetStringW(), u"qnExhibit Rows=43 Columns=8");
}

// The listing fills the calling range with empty texts while that padded
// exhibit holds at most 1,048,576 cells; over a larger range it is its own
// n + 3 rows by 8 columns (Excel shows #N/A in the rest).
TEST_F(StoredData, AvailableDataPaddedUpToTheBoundLargerRangesSizedByItself) {
    struct Range {
        int rows, cols;
        bool padded;
    };
    // ASSERTs end one range's check, so that every range reports.
    const auto check = [](const Range& r) {
        SCOPED_TRACE(testing::Message() << r.rows << " x " << r.cols);
        qnDetailRecord* d = AcquireDetailMemory(1);
        const std::uint16_t code = 2644;
        const std::u16string_view name = u"Standard Ultimate Life Table";
        auto* entry = reinterpret_cast<std::uint8_t*>(d->rows) + 128;  // after the header entry
        std::memset(entry, 0, 128);
        std::memcpy(entry, &code, 2);
        std::memcpy(entry + 2, name.data(), 2 * name.size());
        d->rowCount = 2;
        From(r.rows, r.cols);
        CXlOper result;
        EXPECT_NO_THROW(qnAvailableDataExhibit(d, result));
        ASSERT_EQ(result.GetRows(), r.padded ? r.rows : 5);
        ASSERT_EQ(result.GetCols(), r.padded ? r.cols : 8);
        EXPECT_EQ(result.Cell(3, 0).GetStringW(), name);
        EXPECT_EQ(result.Cell(result.GetRows() - 1, result.GetCols() - 1).GetStringW(), u"");
    };
    for (const Range r : {Range{131072, 8, true}, {1024, 1024, true}, {131073, 8, false}, {1048576, 1, false},
                          {1048576, 16384, false}})
        check(r);
}

}  // namespace
