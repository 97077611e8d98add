// qnStack, qnUnstack, qnOrient and qnSkip through the host, on the cases of
// their documentation.
#include <cmath>
#include <limits>
#include <utility>

#include "tests/worksheet/utility/utility_host.h"

namespace {

using namespace utility_test;

UtilityHost& H() { return UtilityHost::Get(); }

// a11 a12 / a21 a22 / a31 a32 as the numbers 11 ... 32.
Value ThreeByTwo() { return Block(3, 2, {N(11), N(12), N(21), N(22), N(31), N(32)}); }

TEST(Stack, ColumnOrRowOrderPaddedOrCutToTheRangeHeight) {
    // The calling column, empty texts below the source, the whole sheet
    // included: a column never holds more cells than results are padded to.
    const Value byColumns = Column({N(11), N(21), N(31), N(12), N(22), N(32)});
    const Value byRows = Column({N(11), N(12), N(21), N(22), N(31), N(32)});
    for (const auto& [rows, cols] : {std::pair{10, 1}, {1048576, 1}, {1048576, 16384}}) {
        EXPECT_TRUE(PaddedTo(H().CallOver(rows, cols, "qnStack", {ThreeByTwo(), N(0)}), byColumns, rows, 1))
            << rows << " x " << cols;
        EXPECT_TRUE(PaddedTo(H().CallOver(rows, cols, "qnStack", {ThreeByTwo(), N(1)}), byRows, rows, 1))
            << rows << " x " << cols;
    }
    EXPECT_EQ(H().CallOver(10, 1, "qnStack", {Block(2, 2, {N(1), N(2), N(3), N(4)})}),
              Column({N(1), N(3), N(2), N(4), kEmptyText, kEmptyText, kEmptyText, kEmptyText, kEmptyText,
                      kEmptyText}));
    EXPECT_EQ(H().CallOver(10, 1, "qnStack", {ThreeByTwo()}), H().CallOver(10, 1, "qnStack", {ThreeByTwo(), N(0)}));
    EXPECT_EQ(H().CallOver(4, 1, "qnStack", {ThreeByTwo(), N(0)}), Column({N(11), N(21), N(31), N(12)}));
    // An empty cell keeps its place as an empty text; other kinds are copied.
    const Value mixed = Block(2, 2, {T("x"), Nil(), E(xlerrDiv0), B(true)});
    EXPECT_EQ(H().CallOver(5, 1, "qnStack", {mixed, N(1)}),
              Column({T("x"), kEmptyText, E(xlerrDiv0), B(true), kEmptyText}));
}

TEST(Stack, Refusals) {
    EXPECT_EQ(H().CallOver(4, 1, "qnStack", {N(5)}), E(xlerrValue));          // a single cell
    EXPECT_EQ(H().CallOver(4, 1, "qnStack", {ThreeByTwo(), N(2)}), E(xlerrValue));  // not an order
    EXPECT_EQ(H().CallOver(4, 1, "qnStack", {}), E(xlerrValue));
    EXPECT_EQ(H().CallOutsideCells("qnStack", {ThreeByTwo()}), E(xlerrNA));
    EXPECT_EQ(H().CallInWizard("qnStack", {ThreeByTwo()}), E(xlerrNA));
}

TEST(Unstack, PiecesStartNewColumnsOrRows) {
    std::vector<Value> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back(N(i));
    const Value source = Column(ten);
    // Cell 4 is dropped (3 rows), so every piece starts its own column.
    EXPECT_EQ(H().CallOver(3, 3, "qnUnstack", {source, N(4), N(0)}),
              Block(3, 3, {N(1), N(5), N(9), N(2), N(6), N(10), N(3), N(7), kEmptyText}));
    EXPECT_EQ(H().CallOver(3, 3, "qnUnstack", {source, N(4), N(1)}),
              Block(3, 3, {N(1), N(2), N(3), N(5), N(6), N(7), N(9), N(10), kEmptyText}));
    EXPECT_EQ(H().CallOver(2, 3, "qnUnstack", {Column({N(1), Nil(), E(xlerrNA), T("t")}), N(2)}),
              Block(2, 3, {N(1), E(xlerrNA), kEmptyText, kEmptyText, T("t"), kEmptyText}));
}

TEST(Unstack, RangesUpToTheBoundPaddedLargerOnesSizedByThePieces) {
    const Value five = Column({N(1), N(2), N(3), N(4), N(5)});
    const Value byColumns = Block(2, 3, {N(1), N(3), N(5), N(2), N(4), kEmptyText});
    const Value byRows = Block(3, 2, {N(1), N(2), N(3), N(4), N(5), kEmptyText});
    // Up to 1,048,576 cells the whole range, empty texts where no piece
    // reaches.
    for (const auto& [rows, cols] : {std::pair{3, 4}, {1024, 1024}}) {
        EXPECT_TRUE(PaddedTo(H().CallOver(rows, cols, "qnUnstack", {five, N(2), N(0)}), byColumns, rows, cols))
            << rows << " x " << cols;
        EXPECT_TRUE(PaddedTo(H().CallOver(rows, cols, "qnUnstack", {five, N(2), N(1)}), byRows, rows, cols))
            << rows << " x " << cols;
    }
    // Beyond it the pieces alone (Excel shows #N/A around them): the whole
    // sheet asks for no more than the source.
    for (const auto& [rows, cols] : {std::pair{1024, 1025}, {1048576, 20}, {1048576, 16384}}) {
        EXPECT_EQ(H().CallOver(rows, cols, "qnUnstack", {five, N(2), N(0)}), byColumns) << rows << " x " << cols;
        EXPECT_EQ(H().CallOver(rows, cols, "qnUnstack", {five, N(2), N(1)}), byRows) << rows << " x " << cols;
    }
    // Pieces longer than the source, and pieces of one cell that the range
    // cuts to its width.
    const Value oneColumn = Column({N(1), N(2), N(3), N(4), N(5)});
    EXPECT_EQ(H().CallOver(1048576, 16384, "qnUnstack", {five, N(2147483647)}), oneColumn);
    EXPECT_TRUE(PaddedTo(H().CallOver(1048576, 1, "qnUnstack", {five, N(2147483647)}), oneColumn, 1048576, 1));
    EXPECT_EQ(H().CallOver(1, 3, "qnUnstack", {five, N(1)}), Row({N(1), N(2), N(3)}));
}

TEST(Unstack, Refusals) {
    EXPECT_EQ(H().CallOver(3, 3, "qnUnstack", {ThreeByTwo(), N(2)}), E(xlerrValue));  // two columns
    EXPECT_EQ(H().CallOver(3, 3, "qnUnstack", {Column({N(1), N(2)}), N(0)}), E(xlerrValue));
    EXPECT_EQ(H().CallOver(3, 3, "qnUnstack", {Column({N(1), N(2)}), N(-3)}), E(xlerrValue));
    EXPECT_EQ(H().CallOver(3, 3, "qnUnstack", {Column({N(1), N(2)}), N(2), N(2)}), E(xlerrValue));
    EXPECT_EQ(H().CallOutsideCells("qnUnstack", {Column({N(1), N(2)}), N(2)}), E(xlerrNA));
}

TEST(Orient, TransposeReverseAndBoth) {
    const Value b = Block(2, 3, {N(1), N(2), N(3), N(4), N(5), N(6)});
    EXPECT_EQ(H().Call("qnOrient", {b}), b);
    EXPECT_EQ(H().Call("qnOrient", {b, B(false), B(true)}), Block(2, 3, {N(6), N(5), N(4), N(3), N(2), N(1)}));
    EXPECT_EQ(H().Call("qnOrient", {b, B(true)}), Block(3, 2, {N(1), N(4), N(2), N(5), N(3), N(6)}));
    // Element (j, i) holds source cell (1 - i, 2 - j).
    EXPECT_EQ(H().Call("qnOrient", {b, T("TRUE"), N(1)}), Block(3, 2, {N(6), N(3), N(5), N(2), N(4), N(1)}));
    // Flags that cannot be read are FALSE.
    EXPECT_EQ(H().Call("qnOrient", {b, T("maybe"), E(xlerrNA)}), b);
}

TEST(Orient, NegateAndRound) {
    const Value cells = Row({N(0), N(-1.5), T("a"), B(true), Nil(), E(xlerrNum)});
    EXPECT_EQ(H().Call("qnOrient", {cells, Missing(), Missing(), B(true)}),
              Row({N(0), N(1.5), T("a"), B(true), Nil(), E(xlerrNum)}));
    struct Case {
        Value roundTo;
        double in, out;
    } cases[] = {
        {N(2), 2.125, 2.13},       {N(2), -2.125, -2.13},  {N(2), -0.004, 0.0},   {N(0), 2.5, 3.0},
        {N(16), 2.125, 2.125},     {N(-1), 2.125, 2.125},  {T("x"), 2.6, 3.0},   {N(1.9), 0.25, 0.3},
        {Missing(), 1.23456, 1.23456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roundTo.ToText() + " " + std::to_string(c.in));
        const Value v = H().Call("qnOrient", {Row({N(c.in), T("t")}), Missing(), Missing(), Missing(), c.roundTo});
        EXPECT_EQ(v, Row({N(c.out), T("t")}));
        EXPECT_EQ(std::signbit(At(v, 0, 0).num), std::signbit(c.out));  // no negative zero
    }
}

TEST(Orient, NeverAnInfiniteCell) {
    // Rounding 1e300 to 15 decimals overflows on the way.
    const Value v = H().Call("qnOrient", {Row({N(1e300), N(1)}), Missing(), Missing(), Missing(), N(15)});
    EXPECT_EQ(v, Row({E(xlerrNum), N(1)}));
    EXPECT_EQ(H().Call("qnOrient", {N(3)}), E(xlerrValue));
    EXPECT_EQ(H().CallOutsideCells("qnOrient", {Row({N(1), N(2)})}), E(xlerrNA));
}

TEST(Skip, EveryNthSumsAndGroups) {
    std::vector<Value> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back(N(i * 10));
    const Value source = Column(ten);
    EXPECT_EQ(H().CallOver(5, 1, "qnSkip", {source, N(3), N(2), N(0)}),
              Column({N(20), N(50), N(80), kEmptyText, kEmptyText}));
    EXPECT_EQ(H().CallOver(5, 1, "qnSkip", {source, N(3), N(2), N(1)}), N(150));
    EXPECT_EQ(H().CallOver(5, 1, "qnSkip", {source, N(3), N(2), N(2)}),
              Column({N(90), N(180), N(270), kEmptyText, kEmptyText}));
    // The last group is cut short by the end of the source.
    EXPECT_EQ(H().CallOver(2, 1, "qnSkip", {source, N(4), N(1), N(2)}), Column({N(100), N(260), N(190)}));
    // Texts that read as numbers and booleans count; other texts and errors do not.
    EXPECT_EQ(H().Call("qnSkip", {Row({T("2.5"), B(true), T("x"), E(xlerrNA), Nil()}), N(1), Missing(), N(1)}),
              N(3.5));
}

TEST(Skip, OrientationOfTheResult) {
    const Value column = Column({N(1), N(2), N(3), N(4)});
    EXPECT_EQ(H().CallOver(1, 3, "qnSkip", {column, N(2)}), Row({N(1), N(3), kEmptyText}));
    EXPECT_EQ(H().CallOver(1, 1, "qnSkip", {column, N(2)}), Column({N(1), N(3)}));
    EXPECT_EQ(H().CallOver(2, 2, "qnSkip", {Row({N(1), N(2), N(3)}), N(2)}), Row({N(1), N(3)}));
}

TEST(Skip, OneCellAndRefusals) {
    for (int request : {0, 1, 2}) {
        EXPECT_EQ(H().Call("qnSkip", {N(7), N(3), N(1), N(request)}), N(7));
        EXPECT_EQ(H().Call("qnSkip", {N(7), N(3), N(2), N(request)}), kEmptyText);
    }
    const Value column = Column({N(1), N(2), N(3)});
    EXPECT_EQ(H().Call("qnSkip", {ThreeByTwo(), N(1)}), E(xlerrValue));
    EXPECT_EQ(H().Call("qnSkip", {column, N(0)}), E(xlerrValue));
    EXPECT_EQ(H().Call("qnSkip", {column, N(1), N(0)}), E(xlerrValue));
    EXPECT_EQ(H().Call("qnSkip", {column}), E(xlerrValue));
    EXPECT_EQ(H().Call("qnSkip", {column, N(1), N(1), N(3)}), E(xlerrValue));
    EXPECT_EQ(H().Call("qnSkip", {column, N(1), N(1), T("abc")}), E(xlerrValue));
    EXPECT_EQ(H().CallOutsideCells("qnSkip", {column, N(1)}), E(xlerrNA));
    EXPECT_EQ(H().CallOutsideCells("qnSkip", {column, N(1), N(1), N(1)}), N(6));  // a sum needs no range
    // A start past the end gives no group, only the range's empty texts.
    EXPECT_EQ(H().CallOver(2, 1, "qnSkip", {column, N(1), N(9)}), Column({kEmptyText, kEmptyText}));
}

// NaN and the infinities, which no cell holds, are not handed back: a cell
// copied or a group summed over one shows #VALUE!.
TEST(Skip, NumbersNoCellHoldsBecomeValueErrors) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Value source = Column({N(1), N(nan), N(inf), N(-inf), N(5), N(6)});
    EXPECT_EQ(H().CallOver(6, 1, "qnSkip", {source, N(1), N(1), N(0)}),
              Column({N(1), E(xlerrValue), E(xlerrValue), E(xlerrValue), N(5), N(6)}));
    EXPECT_EQ(H().CallOver(3, 1, "qnSkip", {source, N(2), N(1), N(2)}),
              Column({E(xlerrValue), E(xlerrValue), N(11)}));
    EXPECT_EQ(H().Call("qnSkip", {source, N(4), N(2), N(1)}), E(xlerrValue));
}

}  // namespace
