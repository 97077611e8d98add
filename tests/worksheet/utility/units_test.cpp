// The utility functions' helpers, and the sort called through its exported
// entry without a host (so not from cells), where sizes show what the host
// cannot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "addin/entry_points.h"
#include "platform/excel/xlapi.h"
#include "platform/crypto/crypto.h"
#include "runtime/memory_pool.h"
#include "runtime/worksheet_support.h"
#include "worksheet/utility/decimal_number.h"
#include "worksheet/utility/exhibit_fields.h"

extern "C" LPXLOPER12 qnSortV_12(LPXLOPER12 range, LPXLOPER12 order, LPXLOPER12 key);

namespace {

using namespace qn::worksheet::utility;

TEST(DecimalNumber, FiniteDecimalNumbersOnly) {
    const struct {
        std::u16string_view text;
        std::optional<double> value;
    } cases[] = {
        {u"12", 12},          {u" \t-2.5e+2\r\n", -250}, {u"+.5", 0.5},         {u"3.", 3},
        {u"1E3", 1000},       {u"1e308", 1e308},         {u"nan", {}},          {u"Nan", {}},
        {u"-inf", {}},        {u"Infinity", {}},         {u"0x1A", {}},         {u"1e999", {}},
        {u"1e-999", {}},      {u"1e", {}},               {u".", {}},            {u"", {}},
        {u"12abc", {}},       {u"1 2", {}},              {u"1,5", {}},          {u"\u0661", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(ReadDecimalNumber(c.text), c.value);
    }
}

TEST(ExhibitFields, NineTypeNamesTrimmedAnyCase) {
    for (const char16_t* t : {u"double", u" Date ", u"STRING", u"integer\t", u"Long", u"boolean", u"Variant",
                              u"single", u"\r\ncurrency"})
        EXPECT_TRUE(qnParseFieldType(t));
    for (const char16_t* t : {u"", u"int", u"dbl", u"double precision", u"strings"}) EXPECT_FALSE(qnParseFieldType(t));
}

// --------------------------------------------------------------- the sort's sizes

class Column12 {
public:
    // A column of `rows` numbers, rows - 1 down to 0.
    explicit Column12(int rows) : items_(static_cast<std::size_t>(rows)) {
        for (int r = 0; r < rows; ++r) {
            items_[r].xltype = xltypeNum;
            items_[r].val.num = rows - 1 - r;
        }
        oper_.xltype = xltypeMulti;
        oper_.val.array.lparray = items_.data();
        oper_.val.array.rows = rows;
        oper_.val.array.columns = 1;
    }
    LPXLOPER12 Get() { return &oper_; }

private:
    std::vector<XLOPER12> items_;
    XLOPER12 oper_{};
};

XLOPER12 Missing12() {
    XLOPER12 x{};
    x.xltype = xltypeMissing;
    return x;
}

class SortSizes : public ::testing::Test {
protected:
    void SetUp() override {
        qn::addin::qnEntryPointTable.AcquireDetailMemory = &::AcquireDetailMemory;
        qn::addin::qnEntryPointTable.ReleaseDetailMemory = &::ReleaseDetailMemory;
    }
    void TearDown() override { qn::addin::qnResetEntryPoints(); }
};

TEST_F(SortSizes, EveryRowUpToTheLimitIsSortedAndScratchIsGivenBack) {
    // Around the small record's room, the large record's room, and the limit.
    for (int rows : {32158, 32159, 490438, 490439, 980000}) {
        SCOPED_TRACE(rows);
        Column12 column(rows);
        XLOPER12 missing = Missing12();
        const LPXLOPER12 sorted = qnSortV_12(column.Get(), &missing, &missing);
        ASSERT_EQ(sorted->xltype & xltypeMask, xltypeMulti);
        ASSERT_EQ(sorted->val.array.rows, rows);
        for (int r = 0; r < rows; ++r) ASSERT_EQ(sorted->val.array.lparray[r].val.num, r);
    }
    for (int k = 0; k < qnPoolClassCount; ++k) EXPECT_EQ(qnPoolClassFree(k), qnPoolBlocksPerClass) << k;
}

TEST_F(SortSizes, AboveTheLimitTheRowsAreRefused) {
    Column12 column(980001);
    XLOPER12 missing = Missing12();
    const LPXLOPER12 answer = qnSortV_12(column.Get(), &missing, &missing);
    ASSERT_EQ(answer->xltype & xltypeMask, xltypeStr);
    EXPECT_EQ(std::u16string(answer->val.str + 1, answer->val.str[0]), u"Too many rows");
}

}  // namespace
