// qnSortV and qnParse through the host.
#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "tests/worksheet/utility/utility_host.h"

namespace {

using namespace utility_test;

// Returns the one host shared by every test in the program; UtilityHost::Get builds it on first
// use, so whichever test calls first pays for loading and binding the add-in.
UtilityHost& H() { return UtilityHost::Get(); }

// In an array result, an empty key's own cell comes back as this text and not as an empty cell.
// Tests 1 and 5 expect it; empty cells in other columns stay empty, as in the single-row case.
const Value kEmptyMarker = T("<EMPTY>");

// The rows' second column (their tags) in the order the sort gave them.
std::vector<Value> Tags(const Value& sorted, int rows) {
    // Reads column 1 of rows 0 to rows - 1 through At, so `sorted` must be an array at least rows
    // x 2; At's bounds-checked access throws on a smaller one.
    std::vector<Value> tags;
    for (int r = 0; r < rows; ++r) tags.push_back(At(sorted, r, 1));
    return tags;
}

// Each row's key is of a different kind: boolean, text, error, number and empty, tagged r1 to r5.
// Ascending gives number, error, text, boolean, empty, so r4 r3 r2 r1 r5. Order 1 gives exactly
// the reverse, so the empty key comes first.
TEST(SortV, KeysOfEveryKindInTheirClassOrder) {
    const Value range = Block(5, 2, {B(true), T("r1"), T("x"), T("r2"), E(xlerrNA), T("r3"), N(5), T("r4"), Nil(),
                                     T("r5")});
    const Value up = H().CallOver(5, 2, "qnSortV", {range});
    EXPECT_EQ(Tags(up, 5), (std::vector<Value>{T("r4"), T("r3"), T("r2"), T("r1"), T("r5")}));
    // Row 4 of the ascending result holds the empty key.
    EXPECT_EQ(At(up, 4, 0), kEmptyMarker);  // the empty key's own cell
    const Value down = H().CallOver(5, 2, "qnSortV", {range, N(1)});
    EXPECT_EQ(Tags(down, 5), (std::vector<Value>{T("r5"), T("r1"), T("r2"), T("r3"), T("r4")}));
}

TEST(SortV, DocumentedSmallCases) {
    // The rows are (2, a), (b, b) and (1, c). Ascending puts the numbers 1 and 2 before the text
    // b; descending gives b, 2, 1.
    const Value block = Block(3, 2, {N(2), T("a"), T("b"), T("b"), N(1), T("c")});
    EXPECT_EQ(H().CallOver(3, 2, "qnSortV", {block}), Block(3, 2, {N(1), T("c"), N(2), T("a"), T("b"), T("b")}));
    EXPECT_EQ(H().CallOver(3, 2, "qnSortV", {block, N(1)}), Block(3, 2, {T("b"), T("b"), N(2), T("a"), N(1), T("c")}));
    // Case-sensitive bytes, a prefix first.
    EXPECT_EQ(H().CallOver(3, 1, "qnSortV", {Column({T("apple"), T("Apple"), T("app")})}),
              Column({T("Apple"), T("app"), T("apple")}));
    // A text order is ascending; the key column can be any column.
    EXPECT_EQ(H().CallOver(3, 2, "qnSortV", {block, T("down"), N(2)}),
              Block(3, 2, {N(2), T("a"), T("b"), T("b"), N(1), T("c")}));
    // A single row comes back as it is, its empty cells left empty.
    EXPECT_EQ(H().CallOver(1, 3, "qnSortV", {Row({N(3), Nil(), N(1)})}), Row({N(3), Nil(), N(1)}));
}

// Within the bound the result is max(range rows, block rows) x range columns, padded with empty
// texts. For example {1, 1} gives 2 x 1, the block itself. 1024 x 1024 is exactly 1,048,576 cells,
// so it is padded; 1024 x 1025 is over the bound, so only the block comes back.
TEST(SortV, RangesUpToTheBoundPaddedLargerOnesSizedByTheSource) {
    const Value block = Column({N(2), N(1)});
    const Value sorted = Column({N(1), N(2)});
    // The larger of the range and the block, empty texts beyond the block,
    // while that holds at most 1,048,576 cells.
    for (const auto& [rows, cols] : {std::pair{3, 2}, {1, 1}, {1024, 1024}, {1048576, 1}})
        EXPECT_TRUE(PaddedTo(H().CallOver(rows, cols, "qnSortV", {block}), sorted, std::max(rows, 2), cols))
            << rows << " x " << cols;
    // Beyond it the sorted block alone (Excel shows #N/A around it).
    for (const auto& [rows, cols] : {std::pair{1024, 1025}, {1048576, 2}, {1048576, 20}, {1048576, 16384}})
        EXPECT_EQ(H().CallOver(rows, cols, "qnSortV", {block}), sorted) << rows << " x " << cols;
    // Outside cells there is no calling range to fill, so the bare sorted block comes back.
    EXPECT_EQ(H().CallOutsideCells("qnSortV", {block}), sorted);
    // The block's own columns count: three of them down 349,526 rows pass
    // the bound.
    const Value wide = Block(2, 3, {N(2), T("b"), B(true), N(1), T("a"), B(false)});
    const Value wideSorted = Block(2, 3, {N(1), T("a"), B(false), N(2), T("b"), B(true)});
    // The count uses the block's 3 columns and not the range's 1. 349,525 x 3 is 1,048,575 cells,
    // within the bound; 349,526 x 3 is 1,048,578, over it.
    EXPECT_TRUE(PaddedTo(H().CallOver(349525, 1, "qnSortV", {wide}), wideSorted, 349525, 3));
    EXPECT_EQ(H().CallOver(349526, 1, "qnSortV", {wide}), wideSorted);
}

// A key column of 3 or -1 gets the message text, but a key column of 0 gets #VALUE!. Orders 2 and
// 70000 are refused with #VALUE!. In the function wizard the answer is #N/A.
TEST(SortV, Refusals) {
    const Value two = Block(2, 2, {N(2), N(1), N(1), N(2)});
    const Value beyond = T("Key column is beyond the columns of the source range.");
    EXPECT_EQ(H().Call("qnSortV", {two, N(0), N(3)}), beyond);
    EXPECT_EQ(H().Call("qnSortV", {two, N(0), N(-1)}), beyond);
    EXPECT_EQ(H().Call("qnSortV", {two, N(0), N(0)}), E(xlerrValue));
    EXPECT_EQ(H().Call("qnSortV", {two, N(2)}), E(xlerrValue));
    EXPECT_EQ(H().Call("qnSortV", {two, N(70000)}), E(xlerrValue));
    EXPECT_EQ(H().CallInWizard("qnSortV", {two}), E(xlerrNA));
}

// An independent statement of the order: class rank, then value; texts are
// ASCII here, so their bytes are their characters.
int Rank(const Value& v) {
    // Numbers rank 0, errors 1, texts 2 and booleans 3. Anything else, here the empty cell, ranks
    // 4 and so sorts last ascending.
    switch (v.kind) {
        case Value::Kind::Num: return 0;
        case Value::Kind::Err: return 1;
        case Value::Kind::Str: return 2;
        case Value::Kind::Bool: return 3;
        default: return 4;
    }
}

// Errors, and empties, compare equal to each other whatever their codes. std::stable_sort then
// keeps them in source order. Texts compare as std::string bytes, so "B" < "a" < "ab".
bool Before(const Value& a, const Value& b) {
    if (Rank(a) != Rank(b)) return Rank(a) < Rank(b);
    if (a.kind == Value::Kind::Num) return a.num < b.num;
    if (a.kind == Value::Kind::Str) return a.str < b.str;
    if (a.kind == Value::Kind::Bool) return !a.boolean && b.boolean;
    return false;
}

// Draws 400 keys from a pool with repeated values, using a fixed seed so every run sees the same
// keys. Column 1 tags each row with its source index.
TEST(SortV, MixedKeysAgainstAReferenceOrderBothWaysStable) {
    std::mt19937 random(20261212);
    const std::vector<Value> pool = {N(-3.5), N(0), N(2), N(2), N(1e10), T("B"), T("a"), T("ab"), T("a"), Nil(),
                                     E(xlerrNA), E(xlerrDiv0), B(true), B(false), N(-3.5)};
    const int rows = 400;
    std::vector<Value> keys, items;
    for (int r = 0; r < rows; ++r) {
        keys.push_back(pool[random() % pool.size()]);
        items.push_back(keys.back());
        items.push_back(N(r));
    }
    const Value range = Block(rows, 2, items);
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        std::vector<int> order(rows);
        for (int r = 0; r < rows; ++r) order[r] = r;
        // Descending compares Before(b, a) under a stable sort, so ties keep source order in both
        // directions. Only a stable descending sort passes; reversing an ascending result would
        // reverse the ties too.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return descending ? Before(keys[b], keys[a]) : Before(keys[a], keys[b]);
        });
        const Value sorted = H().CallOver(rows, 2, "qnSortV", {range, N(descending ? 1 : 0)});
        for (int k = 0; k < rows; ++k) {
            // ASSERT stops at the first row whose tag differs, so one misplaced row does not flood
            // the output with cascading failures.
            ASSERT_EQ(At(sorted, k, 1), N(order[k])) << "row " << k;
            const Value& key = keys[order[k]];
            EXPECT_EQ(At(sorted, k, 0), key.kind == Value::Kind::Nil ? kEmptyMarker : key);
        }
    }
}

// 20,000 error keys alternating between two codes. All errors tie, so row r must still hold tag r,
// which shows stability across a long run of ties.
TEST(SortV, ManyErrorKeysKeepTheirOrder) {
    const int rows = 20000;
    std::vector<Value> items;
    for (int r = 0; r < rows; ++r) {
        items.push_back(E(r % 2 ? xlerrNA : xlerrValue));
        items.push_back(N(r));
    }
    // Called outside cells, so the result is exactly 20,000 x 2, with no padding to check.
    const Value sorted = H().CallOutsideCells("qnSortV", {Block(rows, 2, items)});
    ASSERT_EQ(sorted.kind, Value::Kind::Multi);
    for (int r = 0; r < rows; ++r) ASSERT_EQ(At(sorted, r, 1), N(r));
}

// A 1 x columns row of the pieces; the rest empty texts.
Value Pieces(std::vector<Value> pieces, int columns) {
    while (static_cast<int>(pieces.size()) < columns) pieces.push_back(kEmptyText);
    // Pads to `columns` with kEmptyText, matching how qnParse fills the unused cells of a 1 x
    // columns range.
    return Row(std::move(pieces));
}

// The default delimiter is a space, so the two spaces yield an empty piece; a third argument of 1
// drops empty pieces. A trailing delimiter yields a final empty piece. A number piece is read with
// its surrounding spaces trimmed, but "12abc" and "  " stay text as written. Each character of ";
// " splits on its own.
TEST(Parse, PiecesNumbersAndBlanks) {
    const Value text = T("10 abc  2.5");
    EXPECT_EQ(H().CallOver(1, 5, "qnParse", {text}), Pieces({N(10), T("abc"), kEmptyText, N(2.5)}, 5));
    EXPECT_EQ(H().CallOver(1, 5, "qnParse", {text, Missing(), N(1)}), Pieces({N(10), T("abc"), N(2.5)}, 5));
    EXPECT_EQ(H().CallOver(1, 4, "qnParse", {T("a,,b,"), T(",")}), Pieces({T("a"), kEmptyText, T("b"), kEmptyText}, 4));
    EXPECT_EQ(H().CallOver(1, 4, "qnParse", {T("a,,b,"), T(","), N(1)}), Pieces({T("a"), T("b")}, 4));
    EXPECT_EQ(H().CallOver(1, 4, "qnParse", {T(" 12 ,1e3,12abc,  "), T(",")}),
              Pieces({N(12), N(1000), T("12abc"), T("  ")}, 4));
    EXPECT_EQ(H().CallOver(1, 3, "qnParse", {T("1;2 3"), T("; ")}), Pieces({N(1), N(2), N(3)}, 3));
    // No delimiters: the whole text, as a text, even when it reads as a number.
    EXPECT_EQ(H().CallOver(1, 3, "qnParse", {T("42"), T("")}), Pieces({T("42")}, 3));
    // An empty text gives a row of empty texts only.
    EXPECT_EQ(H().CallOver(1, 3, "qnParse", {T("")}), Pieces({}, 3));
}

// Each piece the number reader rejects comes back as its own text, while the 7 after it still
// reads as a number. The second list shows accepted forms, including surrounding tabs and spaces.
TEST(Parse, OnlyFiniteDecimalNumbersBecomeNumbers) {
    const char* texts[] = {"nan", "Nan", "NaN", "inf", "-INF", "Infinity", "0x1A", "1e999", "1e-999", "1e", ".", "+-1"};
    for (const char* piece : texts) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(H().CallOver(1, 2, "qnParse", {T((std::string(piece) + ",7").c_str()), T(",")}),
                  Row({T(piece), N(7)}));
    }
    const struct {
        const char* piece;
        double value;
    } numbers[] = {{"-2.5E+2", -250}, {"+.5", 0.5}, {"3.", 3}, {" \t4 ", 4}, {"1e308", 1e308}};
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.piece);
        EXPECT_EQ(H().CallOver(1, 2, "qnParse", {T((std::string(n.piece) + ",x").c_str()), T(",")}),
                  Row({N(n.value), T("x")}));
    }
}

TEST(Parse, ColumnsOfTheRangeAndTheDelimiterLimit) {
    // A 1 x 2 range drops the third piece. A 1 x 1 range still gets the two-piece row.
    EXPECT_EQ(H().CallOver(1, 2, "qnParse", {T("1 2 3")}), Row({N(1), N(2)}));
    EXPECT_EQ(H().CallOver(1, 1, "qnParse", {T("1 2 3")}), Row({N(1), N(2)}));
    std::string text;
    // Builds "p0,p1,...,p1100", 1,101 pieces joined by 1,100 delimiters.
    for (int i = 0; i <= 1100; ++i) text += (i ? "," : "") + std::string("p") + std::to_string(i);
    const Value v = H().CallOver(1, 1100, "qnParse", {T(text.c_str()), T(",")});
    ASSERT_EQ(v.cols, 1100);
    // Only the first 1,027 delimiters split. Columns 0 to 1026 hold p0 to p1026, column 1027 holds
    // the rest of the text unsplit, and from column 1028 on the cells are empty texts.
    EXPECT_EQ(At(v, 0, 1026), T("p1026"));
    EXPECT_EQ(At(v, 0, 1027), T(text.substr(text.find("p1027")).c_str()));
    EXPECT_EQ(At(v, 0, 1028), kEmptyText);
}

TEST(Parse, Refusals) {
    // Refused with #VALUE!: a range of more than one row, a number or an error in place of the
    // text, an empty cell as delimiter (unlike the empty text, which is accepted), and a third
    // argument of 2. Outside cells the answer is #N/A.
    EXPECT_EQ(H().CallOver(2, 3, "qnParse", {T("a b")}), E(xlerrValue));
    EXPECT_EQ(H().CallOver(1, 3, "qnParse", {N(12)}), E(xlerrValue));
    EXPECT_EQ(H().CallOver(1, 3, "qnParse", {E(xlerrNA)}), E(xlerrValue));
    EXPECT_EQ(H().CallOver(1, 3, "qnParse", {T("a b"), Nil()}), E(xlerrValue));
    EXPECT_EQ(H().CallOver(1, 3, "qnParse", {T("a b"), Missing(), N(2)}), E(xlerrValue));
    EXPECT_EQ(H().CallOutsideCells("qnParse", {T("a b")}), E(xlerrNA));
}

}  // namespace
