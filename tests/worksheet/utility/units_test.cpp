// The utility functions' helpers, and the sort and the random number called
// through their exported entries without a host (so not from cells), where
// sizes and a generator's extremes show what the host cannot; with them,
// entries of other families given operands no cell makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "addin/entry_points.h"
#include "platform/excel/xlapi.h"
#include "platform/crypto/crypto.h"
#include "runtime/memory_pool.h"
#include "runtime/worksheet_support.h"
#include "worksheet/utility/cell_names.h"
#include "worksheet/utility/decimal_number.h"
#include "worksheet/utility/exhibit_fields.h"
#include "worksheet/utility/unique_id.h"

// Declarations of the exported entries with their XLOPER12 signatures, so the tests call them
// directly with operands they build themselves.
extern "C" LPXLOPER12 qnSortV_12(LPXLOPER12 range, LPXLOPER12 order, LPXLOPER12 key);
extern "C" LPXLOPER12 qnRand_12();
extern "C" LPXLOPER12 qnStack_12(LPXLOPER12 source, short order);
extern "C" LPXLOPER12 qnSkip_12(LPXLOPER12 source, LPXLOPER12 every, LPXLOPER12 start, LPXLOPER12 request);
extern "C" LPXLOPER12 qnUniqueID_12(LPXLOPER12 id1, LPXLOPER12 id2, LPXLOPER12 id3, LPXLOPER12 size,
                                    LPXLOPER12 caseSensitivity, LPXLOPER12 returnType);
extern "C" LPXLOPER12 qnUniqueRateCount_12(LPXLOPER12 rates);
extern "C" LPXLOPER12 qnHighAvg_12(LPXLOPER12 compData, std::int32_t numberInAverage, LPXLOPER12 avgOption);
extern "C" LPXLOPER12 qnTableName_12(LPXLOPER12 baseTable, LPXLOPER12 projectionScale, LPXLOPER12 staticYear,
                                     LPXLOPER12 isGenerational, LPXLOPER12 tableShift, LPXLOPER12 tableMultiplier,
                                     LPXLOPER12 roundTo);

namespace {

using namespace qn::worksheet::utility;

// A value comes only when the whole text, less surrounding whitespace, is one finite decimal
// number. NaN and infinity in any case, hex, results that overflow or underflow, partial numbers,
// trailing text, inner spaces or commas, the empty text and a character outside ASCII all give no
// value.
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

// The path joins the directory to the name inside the brackets, and the sheet follows the last
// ']'. Without a '[' before a ']', the text counts as having no brackets: the path is the text
// itself, the workbook name is empty and the sheet is the whole text.
TEST(CellNames, BracketedWorkbookAndTextsWithoutBrackets) {
    EXPECT_EQ(WorkbookPathOf("C:\\Data\\[Plan.xlsx]Sheet2"), "C:\\Data\\Plan.xlsx");
    EXPECT_EQ(WorkbookNameOf("[Plan.xlsx]Sheet2"), "Plan.xlsx");
    EXPECT_EQ(SheetNameOf("[Plan.xlsx]Sheet2"), "Sheet2");
    EXPECT_EQ(SheetNameOf("[a[b].xlsx]x]Sheet"), "Sheet");  // the last brackets
    EXPECT_EQ(WorkbookPathOf(""), "");
    // Texts from a host that writes no brackets.
    EXPECT_EQ(WorkbookPathOf("/data/Plan.xlsx"), "/data/Plan.xlsx");
    EXPECT_EQ(WorkbookNameOf("Sheet1"), "");
    EXPECT_EQ(SheetNameOf("Sheet1"), "Sheet1");
    EXPECT_EQ(WorkbookNameOf("]Sheet1["), "");
    EXPECT_EQ(SheetNameOf("]Sheet1["), "]Sheet1[");
}

TEST(CellNames, A1Addresses) {
    // The arguments are zero-based (row, column) for each corner: (2, 1) is B3. Equal corners give
    // a single cell. Column 25 is Z and 26 is AA; 701 is ZZ and 702 is AAA.
    EXPECT_EQ(A1Address(2, 1, 2, 1), "B3");
    EXPECT_EQ(A1Address(2, 1, 6, 3), "B3:D7");
    EXPECT_EQ(A1Address(0, 25, 0, 26), "Z1:AA1");
    EXPECT_EQ(A1Address(0, 701, 0, 702), "ZZ1:AAA1");
    EXPECT_EQ(A1Address(1048575, 16383, 1048575, 16383), "XFD1048576");
}

// Nine names match after trimming whitespace, in any letter case. Empty text, abbreviations, extra
// words or plurals are refused.
TEST(ExhibitFields, NineTypeNamesTrimmedAnyCase) {
    for (const char16_t* t : {u"double", u" Date ", u"STRING", u"integer\t", u"Long", u"boolean", u"Variant",
                              u"single", u"\r\ncurrency"})
        EXPECT_TRUE(qnParseFieldType(t));
    for (const char16_t* t : {u"", u"int", u"dbl", u"double precision", u"strings"}) EXPECT_FALSE(qnParseFieldType(t));
}

// --------------------------------------------------------------- qnUniqueID

std::uint64_t FoldOf(const std::vector<std::uint8_t>& stream) {
    // Reference digest: SHA-1 over the given bytes, folded to 64 bits by the entry's own fold, so
    // only the byte stream fed by the entry is under test.
    qnSha1Context context;
    qnSha1Reset(context);
    qnSha1Input(context, stream.data(), stream.size());
    EXPECT_TRUE(qnSha1Result(context));
    return qnUniqueIDFold(context);
}

void Put32(std::vector<std::uint8_t>& s, std::uint32_t v) {
    // Appends v as four bytes, least significant first.
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// For each item the stream holds its 1-based index as four little-endian bytes. A number follows
// as its double's 8 bytes, least significant first; a text follows as UTF-16 code units, low byte
// first. With the flag false the text is fed upper-cased. `items` counts the arguments fed, here
// 2.
TEST(UniqueId, DigestStreamOfNumbersAndTexts) {
    // Item 1: the number 5 as a double; item 2: the text "ab" upper-cased.
    std::vector<std::uint8_t> stream;
    Put32(stream, 1);
    std::uint64_t bits = 0;
    const double five = 5;
    std::memcpy(&bits, &five, 8);
    for (int i = 0; i < 8; ++i) stream.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    Put32(stream, 2);
    for (char16_t c : std::u16string(u"AB")) {
        stream.push_back(static_cast<std::uint8_t>(c));
        stream.push_back(0);
    }
    qnSha1Context context;
    qnSha1Reset(context);
    std::uint32_t items = 0;
    qnUniqueIDFeedArgument(items, false, CXlOper(5.0), context);
    qnUniqueIDFeedArgument(items, false, CXlOper(std::u16string_view(u"ab")), context);
    ASSERT_TRUE(qnSha1Result(context));
    EXPECT_EQ(items, 2u);
    EXPECT_EQ(qnUniqueIDFold(context), FoldOf(stream));
}

// Identifiers already handed out depend on the kind tags: they are frozen.
TEST(UniqueId, FrozenFoldsOfEmptyErrorAndOtherCells) {
    // Digests one empty, error or missing cell through qnUniqueIDAccumulate with the flag true.
    // The constants pin the resulting folds: any change to the tags fed for these kinds changes
    // them.
    const auto fold = [](const CXlOper& cell) {
        qnSha1Context context;
        qnSha1Reset(context);
        std::uint32_t items = 0;
        qnUniqueIDAccumulate(items, true, cell, context);
        EXPECT_TRUE(qnSha1Result(context));
        return qnUniqueIDFold(context);
    };
    CXlOper empty;
    empty.SetNil();
    CXlOper error;
    error.SetError(xlerrNA);
    CXlOper other;
    other.SetMissing();
    EXPECT_EQ(fold(empty), 11045069810043370810ULL);
    EXPECT_EQ(fold(error), 9997851908523893363ULL);
    EXPECT_EQ(fold(other), 15188277517482263186ULL);
}

// --------------------------------------------------------------- the sort's sizes

class Column12 {
public:
    // A column of `rows` numbers, rows - 1 down to 0.
    explicit Column12(int rows) : items_(static_cast<std::size_t>(rows)) {
        // Fills rows - 1 down to 0, so the sort must reverse every row. oper_ points into items_,
        // so a Column12 must stay where it was built while the pointer is in use.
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

// Passed for both the order and the key, so the sort takes its defaults: ascending on the first
// column.
XLOPER12 Missing12() {
    XLOPER12 x{};
    x.xltype = xltypeMissing;
    return x;
}

class SortSizes : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the entry table's detail-memory hooks at the pool's functions so the sort can
        // take scratch memory; TearDown resets the table for the next test.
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
    // After every sort, each pool class again has all its blocks free, so the sort gave back every
    // scratch block it took.
    for (int k = 0; k < qnPoolClassCount; ++k) EXPECT_EQ(qnPoolClassFree(k), qnPoolBlocksPerClass) << k;
}

TEST_F(SortSizes, AboveTheLimitTheRowsAreRefused) {
    Column12 column(980001);
    XLOPER12 missing = Missing12();
    const LPXLOPER12 answer = qnSortV_12(column.Get(), &missing, &missing);
    ASSERT_EQ(answer->xltype & xltypeMask, xltypeStr);
    // The answer is a counted text: val.str[0] holds its length and the characters follow.
    EXPECT_EQ(std::u16string(answer->val.str + 1, answer->val.str[0]), u"Too many rows");
}

// --------------------------------------------------------------- operands no cell makes

// Operands only a caller other than Excel's cells hands over: arrays of no
// rows or no columns, and numbers no cell holds (NaN, the infinities).
class Operands12 {
public:
    LPXLOPER12 Array(int rows, int columns, std::vector<double> numbers = {}) {
        // The cell store holds at least one element even with no numbers, so lparray is never
        // null. rows and columns are set apart from the count, giving arrays of 0 x 2 and the
        // like. The deques keep earlier elements at their addresses as they grow, so every pointer
        // handed out stays valid.
        auto& cells = cells_.emplace_back(std::max<std::size_t>(numbers.size(), 1));
        for (std::size_t i = 0; i < numbers.size(); ++i) cells[i] = *Number(numbers[i]);
        XLOPER12& x = Keep();
        x.xltype = xltypeMulti;
        x.val.array.lparray = cells.data();
        x.val.array.rows = rows;
        x.val.array.columns = columns;
        return &x;
    }
    LPXLOPER12 Number(double value) {
        XLOPER12& x = Keep();
        x.xltype = xltypeNum;
        x.val.num = value;
        return &x;
    }
    LPXLOPER12 Missing() {
        XLOPER12& x = Keep();
        x.xltype = xltypeMissing;
        return &x;
    }
    // A length-prefixed text.
    LPXLOPER12 Text(std::u16string_view text) {
        // The first char16_t holds the length, and the characters follow it.
        std::u16string& counted = texts_.emplace_back(1, static_cast<char16_t>(text.size()));
        counted += text;
        XLOPER12& x = Keep();
        x.xltype = xltypeStr;
        x.val.str = counted.data();
        return &x;
    }

private:
    XLOPER12& Keep() { return opers_.emplace_back(); }
    std::deque<XLOPER12> opers_;
    std::deque<std::vector<XLOPER12>> cells_;
    std::deque<std::u16string> texts_;
};

// Each case hands over an empty array, NaN or an infinity, directly or as a count, a group size or
// a multiplier, and each must give the #VALUE! error.
TEST(OperandsNoCellMakes, AnswerValueError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Operands12 o;
    const LPXLOPER12 m = o.Missing();
    // Each answer is read before the next call reuses the return buffer.
    struct Case {
        const char* what;
        std::function<LPXLOPER12()> call;
    } cases[] = {
        {"qnStack 0 x 2", [&] { return qnStack_12(o.Array(0, 2), 0); }},
        {"qnStack 2 x 0", [&] { return qnStack_12(o.Array(2, 0), 1); }},
        {"qnStack 0 x 0", [&] { return qnStack_12(o.Array(0, 0), 0); }},
        {"qnUniqueRateCount 0 x 0", [&] { return qnUniqueRateCount_12(o.Array(0, 0)); }},
        {"qnUniqueRateCount 3 x 0", [&] { return qnUniqueRateCount_12(o.Array(3, 0)); }},
        {"qnUniqueRateCount 0 x 3", [&] { return qnUniqueRateCount_12(o.Array(0, 3)); }},
        {"qnUniqueID 0 x 2 first", [&] { return qnUniqueID_12(o.Array(0, 2), m, m, m, m, m); }},
        {"qnUniqueID 0 x 1 third", [&] { return qnUniqueID_12(o.Number(5), m, o.Array(0, 1), m, m, m); }},
        {"qnSkip 0 x 3", [&] { return qnSkip_12(o.Array(0, 3), o.Number(1), m, m); }},
        {"qnSkip NaN", [&] { return qnSkip_12(o.Number(nan), o.Number(1), m, m); }},
        {"qnSkip +infinity", [&] { return qnSkip_12(o.Number(inf), o.Number(1), m, o.Number(1)); }},
        {"qnSkip -infinity in a 1 x 1 array", [&] { return qnSkip_12(o.Array(1, 1, {-inf}), o.Number(1), m, m); }},
        {"qnSkip sum over NaN", [&] { return qnSkip_12(o.Array(3, 1, {1, nan, 3}), o.Number(1), m, o.Number(1)); }},
        {"qnSkip sum over infinity", [&] { return qnSkip_12(o.Array(1, 3, {1, 2, inf}), o.Number(2), m, o.Number(1)); }},
        {"qnSkip NaN group size", [&] { return qnSkip_12(o.Array(3, 1, {1, 2, 3}), o.Number(nan), m, o.Number(1)); }},
        {"qnHighAvg NaN", [&] { return qnHighAvg_12(o.Number(nan), 1, m); }},
        {"qnHighAvg -infinity in a row", [&] { return qnHighAvg_12(o.Array(1, 3, {1, -inf, 3}), 2, m); }},
        {"qnTableName NaN multiplier",
         [&] { return qnTableName_12(o.Text(u"Standard Ultimate Life Table"), m, m, m, m, o.Number(nan), m); }},
        {"qnTableName +infinity multiplier",
         [&] { return qnTableName_12(o.Text(u"Standard Ultimate Life Table"), m, m, m, m, o.Number(inf), m); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LPXLOPER12 answer = c.call();
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->xltype & xltypeMask, static_cast<std::uint32_t>(xltypeErr));
        // Reads val.err only when the answer is an error, since the union holds something else
        // otherwise.
        if ((answer->xltype & xltypeMask) == xltypeErr) {
            EXPECT_EQ(answer->val.err, xlerrValue);
        }
    }
}

// --------------------------------------------------------------- qnRand

TEST(Rand, TheGeneratorsLargestDrawIsNotOne) {
    // The stubbed generator returns each value in turn; 0x1.fffffffffffffp-1 is the largest double
    // below 1. A draw of 1.0 must still give a result in [0, 1), and any draw below 1 comes back
    // unchanged.
    for (double draw : {1.0, 0.0, 0.5, 0x1.fffffffffffffp-1}) {
        // Static because the stub is a lambda with no captures; it reaches the draw through this
        // variable.
        static double next;
        next = draw;
        qn::addin::qnEntryPointTable.qnUniformRand = [] { return next; };
        const LPXLOPER12 r = qnRand_12();
        ASSERT_EQ(r->xltype & xltypeMask, xltypeNum);
        EXPECT_GE(r->val.num, 0.0);
        EXPECT_LT(r->val.num, 1.0);
        if (draw < 1.0) {
            EXPECT_EQ(r->val.num, draw);
        }
    }
    // With the table reset there is no generator, and the entry answers with an error.
    qn::addin::qnResetEntryPoints();
    EXPECT_EQ(qnRand_12()->xltype & xltypeMask, xltypeErr);  // no core bound
}

}  // namespace
