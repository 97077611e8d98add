/*
 * Tests three groups of worksheet helpers against expected values: the qsort comparators that
 * order range cells by kind and value, a highest-average routine with a decimal rounding routine,
 * and an incremental SHA-1 context. The sort tests drive the comparators through a small in-memory
 * range whose cells hold a variant, so each cell kind can be placed by hand. The SHA-1 tests
 * follow the Reset, Input, Result order and then read the digest through qnSha1Digest. They also
 * check that Result fails once the context is corrupted by late input or by a length overflow.
 */
#include "runtime/worksheet_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/crypto/crypto.h"

namespace {

// A one-column range with the operand interface the comparators use.
struct Nil {
    // Equality is defined so EXPECT_EQ can compare vectors of variants; every Nil equals every
    // other Nil, and the same holds for Err below.
    friend bool operator==(Nil, Nil) { return true; }
};
struct Err {
    friend bool operator==(Err, Err) { return true; }
};
using Value = std::variant<Nil, double, std::string, bool, Err>;

// ToBool and ToString use std::get and ignore their pointer argument, so they throw
// std::bad_variant_access if asked for a kind the cell does not hold.
struct FakeCell {
    Value v;
    bool IsNil() const { return std::holds_alternative<Nil>(v); }
    bool IsBool() const { return std::holds_alternative<bool>(v); }
    bool IsString() const { return std::holds_alternative<std::string>(v); }
    bool TryGetDouble(double& x) const {
        if (!std::holds_alternative<double>(v)) return false;
        x = std::get<double>(v);
        return true;
    }
    bool ToBool(bool*) const { return std::get<bool>(v); }
    std::string ToString(bool*) const { return std::get<std::string>(v); }
};

struct FakeRange {
    std::vector<Value> cells;
    FakeCell Cell(int row, int column) const {
        // A row outside the vector, or any column but 0, throws; the out-of-range check at the end
        // of the next sort test shows the comparators turn this into an empty cell.
        if (column != 0 || row < 0 || row >= static_cast<int>(cells.size())) throw std::out_of_range("cell");
        return {cells[static_cast<std::size_t>(row)]};
    }
};

// Builds one record per cell holding its row index, sorts the records with the chosen comparator,
// then maps each record's row back to its cell value, so the result shows the order the comparator
// produced.
std::vector<Value> Sorted(const FakeRange& range, bool descending) {
    std::vector<qnSortRecordOf<FakeRange>> records;
    for (std::size_t i = 0; i < range.cells.size(); ++i) records.push_back({static_cast<std::int64_t>(i), 0, &range});
    std::qsort(records.data(), records.size(), sizeof records[0],
               descending ? qnCompareOpersDesc<FakeRange> : qnCompareOpersAsc<FakeRange>);
    std::vector<Value> out;
    for (const auto& r : records) out.push_back(range.cells[static_cast<std::size_t>(r.row)]);
    return out;
}

TEST(WorksheetSort, KindOrderBothWays) {
    // The comparators read records through qsort's untyped pointers, so the record size is pinned
    // here.
    static_assert(sizeof(qnSortRecordOf<FakeRange>) == 24);
    FakeRange range{{3.0, std::string("b"), true, Nil{}, std::string("a"), 1.0, false}};
    // Ascending order puts numbers first, then texts, then false before true, with the empty cell
    // last; descending reverses the whole sequence, so the empty cell comes first.
    EXPECT_EQ(Sorted(range, false),
              (std::vector<Value>{1.0, 3.0, std::string("a"), std::string("b"), false, true, Nil{}}));
    EXPECT_EQ(Sorted(range, true),
              (std::vector<Value>{Nil{}, true, false, std::string("b"), std::string("a"), 3.0, 1.0}));
}

TEST(WorksheetSort, TextsAreBytewiseAndErrorsSitBetweenNumbersAndTexts) {
    FakeRange range{{std::string("ab"), std::string("B"), Err{}, std::string("a"), 2.0, std::string("\xE9"),
                     std::string("b")}};
    // Error cells land after the number 2.0 and before all texts; texts compare by byte, so
    // uppercase "B" precedes lowercase "a", "a" precedes its extension "ab", and the non-ASCII
    // byte sorts after every ASCII text.
    auto asc = Sorted(range, false);
    EXPECT_EQ(asc, (std::vector<Value>{2.0, Err{}, std::string("B"), std::string("a"), std::string("ab"),
                                       std::string("b"), std::string("\xE9")}));
    // A cell outside the range reads as empty instead of throwing through qsort.
    qnSortRecordOf<FakeRange> inside{0, 0, &range}, outside{99, 0, &range};
    // Row 99 reads as empty, and empty sorts last ascending, so the in-range cell compares lower
    // (-1); descending puts empty first, giving 1.
    EXPECT_EQ(qnCompareOpersAsc<FakeRange>(&inside, &outside), -1);
    EXPECT_EQ(qnCompareOpersDesc<FakeRange>(&inside, &outside), 1);
}

TEST(WorksheetNumbers, HighestAverage) {
    // With the last argument 0 the windows are consecutive: (1,5)=3, (5,2)=3.5, (2,6)=4,
    // (6,3)=4.5, so width 2 gives 4.5; a width of 7 exceeds the 5 values and averages all of them,
    // 17/5 = 3.4; width 1 picks the largest single value, 6.
    double values[] = {1, 5, 2, 6, 3};
    EXPECT_DOUBLE_EQ(qnHighestAverage(values, 2, 5, 0), 4.5);
    EXPECT_DOUBLE_EQ(qnHighestAverage(values, 7, 5, 0), 3.4);
    EXPECT_DOUBLE_EQ(qnHighestAverage(values, 1, 5, 0), 6.0);
    // With the last argument 1 the values are first sorted descending in place, so width 2
    // averages 6 and 5 to 5.5; the next check confirms the array was left in that order.
    EXPECT_DOUBLE_EQ(qnHighestAverage(values, 2, 5, 1), 5.5);
    EXPECT_EQ(std::vector<double>(values, values + 5), (std::vector<double>{6, 5, 3, 2, 1}));
    double first[] = {9, 1, 1};
    EXPECT_DOUBLE_EQ(qnHighestAverage(first, 2, 3, 0), 5.0);  // the first window counts
}

TEST(WorksheetNumbers, HighestAverageWithoutValuesFails) {
    double values[] = {1, 2};
    // A zero count, a zero or negative width, or a null array yields NaN; the last check shows the
    // array stays unsorted even when the sort flag comes with a bad width.
    EXPECT_TRUE(std::isnan(qnHighestAverage(values, 2, 0, 0)));
    EXPECT_TRUE(std::isnan(qnHighestAverage(values, 0, 2, 0)));
    EXPECT_TRUE(std::isnan(qnHighestAverage(values, -1, 2, 0)));
    EXPECT_TRUE(std::isnan(qnHighestAverage(values, -1, 2, 1)));
    EXPECT_TRUE(std::isnan(qnHighestAverage(nullptr, 1, 2, 0)));
    EXPECT_EQ(values[0], 1.0);
}

TEST(WorksheetNumbers, RoundDecimals) {
    // Halves round up here: 0.125 is exact in binary, so 0.125 * 100 is exactly 12.5 and rounds to
    // 13, giving 0.13; likewise 2.5 with zero decimals gives 3.
    EXPECT_DOUBLE_EQ(qnRoundDecimals(0.125, 2), 0.13);
    EXPECT_DOUBLE_EQ(qnRoundDecimals(0.124, 2), 0.12);
    EXPECT_EQ(qnRoundDecimals(2.5, 0), 3.0);
    EXPECT_EQ(qnRoundDecimals(2.4999, 0), 2.0);
    EXPECT_DOUBLE_EQ(qnRoundDecimals(1234.5678, 1), 1234.6);
    // Beyond the 32-bit range the value is still rounded, not wrapped.
    EXPECT_EQ(qnRoundDecimals(5e9 + 0.7, 0), 5e9 + 1);
    EXPECT_DOUBLE_EQ(qnRoundDecimals(123456789.125, 2), 123456789.13);
}

// Reads the 20-byte digest from a finished context and formats it as lowercase hex for comparison
// with the expected strings.
std::string Hex(const qnSha1Context& context) {
    std::uint8_t digest[20];
    qnSha1Digest(context, digest);
    return qn::crypto::ToHex(digest, 20);
}

TEST(WorksheetSha1, StandardVectorsAndPieces) {
    qnSha1Context context;
    qnSha1Reset(context);
    qnSha1Input(context, "abc", 3);
    ASSERT_TRUE(qnSha1Result(context));
    EXPECT_EQ(Hex(context), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The first state word matches the first eight hex digits of the digest, and lengthLow counts
    // bits, so 3 bytes give 24.
    EXPECT_EQ(context.state[0], 0xA9993E36u);
    EXPECT_EQ(context.lengthLow, 24u);
    EXPECT_TRUE(qnSha1Result(context));  // already computed

    std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    qnSha1Reset(context);
    // Feeding the 56-byte text one byte at a time, plus an empty input, must give the same digest
    // as one call would; 56 bytes leave no room for the 8-byte length in the block, so padding
    // spills into a second block.
    for (char c : text) qnSha1Input(context, &c, 1);
    qnSha1Input(context, "", 0);
    ASSERT_TRUE(qnSha1Result(context));
    EXPECT_EQ(Hex(context), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(WorksheetSha1, InputAfterResultCorrupts) {
    qnSha1Context context;
    qnSha1Reset(context);
    qnSha1Input(context, "abc", 3);
    ASSERT_TRUE(qnSha1Result(context));
    // Input after Result marks the context corrupted, so the next Result returns false; Reset
    // clears that state, and a Result with no input then succeeds.
    qnSha1Input(context, "d", 1);
    EXPECT_FALSE(qnSha1Result(context));
    qnSha1Reset(context);
    ASSERT_TRUE(qnSha1Result(context));
    EXPECT_EQ(Hex(context), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // A length beyond 2^64 bits.
    qnSha1Reset(context);
    // The preset count is 8 bits below 2^64, and the two bytes add 16 bits, which takes the total
    // beyond 64 bits, so Result reports failure.
    context.lengthHigh = 0xFFFFFFFFu;
    context.lengthLow = 0xFFFFFFF8u;
    qnSha1Input(context, "ab", 2);
    EXPECT_FALSE(qnSha1Result(context));
}

}  // namespace
