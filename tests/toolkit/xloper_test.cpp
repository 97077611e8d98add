// The toolkit's operand: wrapping without copies, conversions, arrays, and
// the road of a result through the per-thread return buffer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "platform/toolkit/entries.h"
#include "platform/toolkit/xloper.h"

namespace {

XLOPER12 Num12(double d) {
    XLOPER12 x{};
    x.xltype = xltypeNum;
    x.val.num = d;
    return x;
}

TEST(CXlOperTest, WrapsExcelOperandsWithoutCopying) {
    XLOPER12 x = Num12(1.5);
    CXlOper w(&x);
    EXPECT_EQ(w.Get12(), &x);
    x.val.num = 2.5;  // the wrapper sees Excel's operand itself
    EXPECT_EQ(w.GetNum(), 2.5);

    // The older interface's byte strings are read in the ANSI code page.
    char bytes[] = "\x04" "a\x80\xe9z";
    XLOPER s{};
    s.xltype = xltypeStr;
    s.val.str = bytes;
    CXlOper ws(&s);
    EXPECT_TRUE(ws.IsWrapped4());
    EXPECT_EQ(ws.GetStringW(), u"a\u20ac\u00e9z");

    // Writing to a wrapper detaches it: Excel's operand stays untouched.
    w.SetNum(9);
    EXPECT_EQ(x.val.num, 2.5);
    EXPECT_NE(w.Get12(), &x);
}

TEST(CXlOperTest, ConversionsFollowTheWorksheetRules) {
    struct Case {
        CXlOper value;
        bool numberOk;
        double number;
        bool boolOk;
        bool boolean;
        const char16_t* text;  // null: does not convert
    };
    CXlOper one;
    one.AllocArray(1, 1, CXlOper(4.0));
    CXlOper two;
    two.AllocArray(2, 1, CXlOper(4.0));
    CXlOper error;
    error.SetError(xlerrNA);
    CXlOper nil;
    nil.SetNil();
    CXlOper yes;
    yes.SetBool(true);
    Case cases[] = {
        {CXlOper(2.75), true, 2.75, true, true, u"2.75"},
        {CXlOper(0.0), true, 0, true, false, u"0"},
        {CXlOper(u" -12.5e1 "), true, -125, false, false, u" -12.5e1 "},
        {CXlOper(u"abc"), false, 0, false, false, u"abc"},
        {CXlOper(u"0x10"), false, 0, false, false, u"0x10"},
        {CXlOper(u"inf"), false, 0, false, false, u"inf"},
        {CXlOper(u"tRuE"), false, 0, true, true, u"tRuE"},
        {yes, true, 1, true, true, u"TRUE"},
        {nil, true, 0, true, false, u""},
        {error, false, 0, false, false, nullptr},
        {one, true, 4, true, true, u"4"},
        {two, false, 0, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.number) + " / " + (c.text ? "text" : "none"));
        bool ok = !c.numberOk;
        EXPECT_EQ(c.value.ToDouble(&ok), c.number);
        EXPECT_EQ(ok, c.numberOk);
        ok = !c.boolOk;
        EXPECT_EQ(c.value.ToBool(&ok), c.boolean);
        EXPECT_EQ(ok, c.boolOk);
        ok = c.text == nullptr;
        std::u16string text = c.value.ToWString(&ok);
        EXPECT_EQ(ok, c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        if (!c.numberOk) {
            EXPECT_THROW(c.value.ToDouble(), CXlConversionException);
        }
    }
    EXPECT_EQ(CXlOper(-7.9).ToInt(), -7);  // truncation toward zero
    EXPECT_THROW(CXlOper(3e10).ToInt(), CXlConversionException);
    EXPECT_THROW(CXlOper(std::numeric_limits<double>::quiet_NaN()).ToInt(), CXlConversionException);
    EXPECT_THROW(CXlOper().ToDouble(), CXlUninitializedOperException);
    double d = 0;
    EXPECT_FALSE(CXlOper(u"5").TryGetDouble(d));  // only a number is a number here
    EXPECT_TRUE(CXlOper(5.0).TryGetDouble(d));
    EXPECT_EQ(d, 5.0);
}

TEST(CXlOperTest, ArraysAreOwnedAndWrittenThroughCellViews) {
    CXlOper a;
    ASSERT_TRUE(a.AllocArray(2, 3, CXlOper(u"")));
    EXPECT_EQ(a.GetRows(), 2);
    EXPECT_EQ(a.GetCols(), 3);
    EXPECT_EQ(a.Cell(1, 2).GetStringW(), u"");
    a.Cell(1, 2).SetNum(5);
    a.Cell(0, 0).SetString(u"head");
    EXPECT_EQ(a.Cell(1, 2).GetNum(), 5);
    EXPECT_EQ(a.Cell(0, 0).GetStringW(), u"head");
    EXPECT_THROW(a.Cell(2, 0), CXlOutOfRangeException);
    EXPECT_THROW(a.Cell(0, -1), CXlOutOfRangeException);

    CXlOper copy = a;  // deep
    a.Cell(1, 2).SetNum(6);
    EXPECT_EQ(copy.Cell(1, 2).GetNum(), 5);

    CXlOper target;
    target.AllocArray(1, 2);
    target.Cell(0, 1).AssignScalar(a.Cell(0, 0));
    EXPECT_EQ(target.Cell(0, 1).GetStringW(), u"head");
    EXPECT_TRUE(target.Cell(0, 0).IsNil());
    EXPECT_THROW(target.Cell(0, 0).AssignScalar(a), CXlBadOperTypeException);

    EXPECT_FALSE(a.AllocArray(0, 3));
    EXPECT_EQ(a.Cell(1, 2).GetNum(), 6);  // a refused size changes nothing
    EXPECT_THROW(CXlOper().SetString(std::u16string(32768, u'x')), CXlStringTooLongException);
}

// The whole-array writer over each kind of element it may meet: shared
// blanks, texts it must free, numbers; outside the array it
// throws, and on a value that is no array of its own it acts as the view.
TEST(CXlOperTest, CellNumbersReplaceWhateverTheElementHeld) {
    CXlOper a;
    ASSERT_TRUE(a.AllocArray(2, 2, CXlOper(u"")));
    a.Cell(0, 1).SetString(u"owned text");
    a.Cell(1, 0).SetNum(1);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) a.SetCellNum(row, column, 10 * row + column);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) EXPECT_EQ(a.Cell(row, column).GetNum(), 10 * row + column);
    EXPECT_THROW(a.SetCellNum(2, 0, 1), CXlOutOfRangeException);
    EXPECT_THROW(a.SetCellNum(0, -1, 1), CXlOutOfRangeException);

    CXlOper blank(u"");
    CXlOper again(u"");
    blank.SetCellNum(0, 0, 7);  // a scalar answers itself at (0, 0)
    EXPECT_EQ(blank.GetNum(), 7);
    EXPECT_EQ(again.GetStringW(), u"");  // the shared blank stays blank
    EXPECT_THROW(blank.SetCellNum(0, 1, 1), CXlOutOfRangeException);
}

// Rows of numbers placed as the array is made: each element is a number of
// its row or a copy of the fill, none is left unwritten; a block that does
// not fit is refused and changes nothing.
TEST(CXlOperTest, NumberRowsGoIntoTheArrayAsItIsMade) {
    const double values[] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99};  // 3 rows, stride 4
    struct Case {
        const char* name;
        int rows, columns;
        CXlOper fill;
        CXlNumberRows numbers;
    };
    const Case cases[] = {
        {"block in the middle, blank fill", 6, 3, CXlOper(u""), {2, 3, values, 4}},
        {"block at the top, owning fill", 4, 3, CXlOper(u"fill"), {0, 3, values, 4}},
        {"block at the bottom, number fill", 3, 2, CXlOper(-1.0), {1, 2, values, 4}},
        {"whole array", 3, 4, CXlOper(u""), {0, 3, values, 4}},
        {"no block", 2, 2, CXlOper(u"fill"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXlOper a;
        ASSERT_TRUE(a.AllocArray(c.rows, c.columns, c.fill, c.numbers));
        ASSERT_EQ(a.GetRows(), c.rows);
        ASSERT_EQ(a.GetCols(), c.columns);
        for (int r = 0; r < c.rows; ++r) {
            const int k = r - c.numbers.firstRow;
            for (int j = 0; j < c.columns; ++j) {
                const CXlOper cell = a.Cell(r, j);
                if (k >= 0 && k < c.numbers.rowCount) {
                    ASSERT_TRUE(cell.IsNumber()) << r << "," << j;
                    EXPECT_EQ(cell.GetNum(), values[k * 4 + j]);
                } else {
                    ASSERT_EQ(cell.GetType(), c.fill.GetType()) << r << "," << j;
                    EXPECT_EQ(cell.ToWString(), c.fill.ToWString());
                }
            }
        }
    }

    CXlOper kept(5.0);
    for (const CXlNumberRows refused : {CXlNumberRows{2, 2, values, 4}, CXlNumberRows{-1, 1, values, 4},
                                        CXlNumberRows{0, 1, values, 2}, CXlNumberRows{0, 1, nullptr, 4},
                                        CXlNumberRows{0, -1, values, 4}}) {
        EXPECT_FALSE(kept.AllocArray(3, 3, CXlOper(u""), refused));
        EXPECT_EQ(kept.GetNum(), 5.0);
    }
}

TEST(CXlOperTest, SetReturnAcceptsOnlyTheThreeForms) {
    CXlOper result;
    result.SetNum(1);
    result.SetReturn(nullptr);
    result.SetReturn(&result);
    EXPECT_EQ(result.GetNum(), 1);
    result.SetReturn(CXlOper::RetError(xlerrDiv0));
    EXPECT_EQ(result.GetError(), xlerrDiv0);
    CXlOper other;
    try {
        result.SetReturn(&other);
        FAIL() << "accepted a foreign pointer";
    } catch (const CXlIllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Illegal value for result of common function. Must be 0, &xloResult or static.");
    }
}

TEST(CXlOperTest, ReturnBufferIsPerThreadAndHandedBackOnce) {
    std::uint64_t frees = qn::toolkit::AutoFreeCount();
    CXlOper text(u"result");
    LPXLOPER12 r = text.Ret12();
    ASSERT_TRUE(r->xltype & xlbitDLLFree);
    EXPECT_EQ(CXlOper(r).GetStringW(), u"result");
    xlAutoFree12(r);
    EXPECT_EQ(qn::toolkit::AutoFreeCount(), frees + 1);
    EXPECT_EQ(r->xltype, xltypeNil);
    xlAutoFree12(r);  // a second hand-back finds nothing to free
    EXPECT_EQ(qn::toolkit::AutoFreeCount(), frees + 1);

    CXlOper unset;
    LPXLOPER12 v = unset.Ret12();
    EXPECT_EQ(v, r);  // the same buffer on the same thread
    EXPECT_EQ(v->xltype, xltypeErr);
    EXPECT_EQ(v->val.err, xlerrValue);
    EXPECT_FALSE(v->xltype & xlbitDLLFree);

    LPXLOPER12 elsewhere = nullptr;
    std::thread([&] { elsewhere = CXlOper(3.0).Ret12(); }).join();
    EXPECT_NE(elsewhere, r);
}

TEST(CXlOperTest, OlderInterfaceResultsFitItsLimits) {
    CXlOper text(std::u16string(300, u'\u20ac'));
    LPXLOPER r = text.Ret4();
    ASSERT_EQ(r->xltype & xltypeMask, xltypeStr);
    EXPECT_EQ(static_cast<unsigned char>(r->val.str[0]), 255);
    EXPECT_EQ(static_cast<unsigned char>(r->val.str[1]), 0x80);  // the euro sign in 1252
    xlAutoFree(r);

    CXlOper wide;
    ASSERT_TRUE(wide.AllocArray(70000, 1));
    r = wide.Ret4();
    EXPECT_EQ(r->xltype, xltypeErr);  // no room in the older array
    EXPECT_EQ(r->val.err, xlerrNum);

    CXlOper mixed;
    mixed.AllocArray(1, 2);
    mixed.Cell(0, 0).SetString(u"a");
    mixed.Cell(0, 1).SetBool(true);
    r = mixed.Ret4();
    ASSERT_EQ(r->xltype, xltypeMulti | xlbitDLLFree);
    EXPECT_EQ(r->val.array.lparray[1].xltype, xltypeBool);
    xlAutoFree(r);
}

TEST(CXlOperTest, OlderInterfaceTextKeepsEveryByte) {
    // The bytes 1252 leaves unassigned travel as the C1 control of the same
    // value, so that a byte string comes back unchanged; a character 1252
    // cannot hold (an assigned byte's C1 twin included) becomes '?'.
    char bytes[] = "\x04" "\x81\x80\x9d\x8d";
    XLOPER s{};
    s.xltype = xltypeStr;
    s.val.str = bytes;
    EXPECT_EQ(CXlOper(&s).GetStringW(), u"\u0081\u20ac\u009d\u008d");
    LPXLOPER r = CXlOper(&s).Ret4();
    ASSERT_EQ(r->xltype & xltypeMask, xltypeStr);
    EXPECT_EQ(std::string(r->val.str, 5), std::string(bytes, 5));
    xlAutoFree(r);

    r = CXlOper(u"\u0080\u0081\u2603").Ret4();
    ASSERT_EQ(r->xltype & xltypeMask, xltypeStr);
    EXPECT_EQ(std::string(r->val.str + 1, 3), "?\x81?");
    xlAutoFree(r);
}

// A host stand-in inside the test: answers xlCoerce and counts xlFree.
int g_frees = 0;
int FakeHost(int xlfn, int count, LPXLOPER12* opers, LPXLOPER12 result) {
    if (xlfn == xlFree) {
        for (int i = 0; i < count; ++i) {
            if (opers[i]->xltype & xlbitXLFree) {
                delete[] opers[i]->val.str;
                ++g_frees;
            }
        }
        return xlretSuccess;
    }
    if (xlfn == xlCoerce && count >= 1 && opers[0]->xltype == xltypeSRef) {
        auto* s = new XCHAR[4]{3, u'r', u'e', u'f'};
        result->xltype = xltypeStr | xlbitXLFree;
        result->val.str = s;
        return xlretSuccess;
    }
    return xlretInvXlfn;
}

TEST(CXlOperTest, CallsIntoExcelCopyTheAnswerAndGiveItBack) {
    XLOPER12 ref{};
    ref.xltype = xltypeSRef;
    ref.val.sref.count = 1;
    CXlOper wrapped(&ref);

    SetExcel12EntryPt(nullptr);
    CXlOper out;
    EXPECT_EQ(out.Excel(xlCoerce, 1, std::array<const CXlOper*, 1>{&wrapped}.data()), xlretFailed);
    EXPECT_EQ(out.GetError(), xlerrValue);
    bool ok = true;
    EXPECT_EQ(wrapped.ToDouble(&ok), 0);  // no host: a reference cannot be read
    EXPECT_FALSE(ok);

    SetExcel12EntryPt(&FakeHost);
    EXPECT_EQ(wrapped.Coerced().GetStringW(), u"ref");
    EXPECT_EQ(g_frees, 1);
    EXPECT_EQ(wrapped.ToWString(), u"ref");
    EXPECT_EQ(g_frees, 2);
    SetExcel12EntryPt(nullptr);
}

}  // namespace
