// Argument conversion with flags and defaults, messages and exception
// mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <typeinfo>

#include "platform/toolkit/app.h"
#include "platform/toolkit/convert.h"
#include "platform/toolkit/message.h"

namespace {

CXlOper Missing() {
    CXlOper o;
    o.SetMissing();
    return o;
}
CXlOper Nil() {
    CXlOper o;
    o.SetNil();
    return o;
}

TEST(ConvertTest, FlagsDecideWhatCountsAsNotGiven) {
    struct Case {
        const char* what;
        CXlOper value;
        int flags;
        std::optional<short> expected;  // empty: conversion exception
    } cases[] = {
        {"missing, no flag", Missing(), 0, std::nullopt},
        {"missing, 32", Missing(), 32, 9},
        {"empty cell, 32", Nil(), 32, 9},
        {"empty text, 32", CXlOper(u""), 32, std::nullopt},
        {"empty text, 160", CXlOper(u""), 160, 9},
        {"other text, 160", CXlOper(u"x"), 160, std::nullopt},
        {"other text, 224", CXlOper(u"x"), 224, 9},
        {"numeric text, 160", CXlOper(u"3"), 160, 3},
        {"zero, 0", CXlOper(0.0), 0, 0},
        {"zero, 48", CXlOper(0.0), 48, 9},
        {"number, 48", CXlOper(2.9), 48, 2},
        {"too large", CXlOper(70000.0), 240, std::nullopt},
        {"not a number", CXlOper(std::nan("")), 0, std::nullopt},
        {"infinite", CXlOper(-HUGE_VAL), 0, std::nullopt},
        {"boolean", [] { CXlOper b; b.SetBool(true); return b; }(), 0, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScalarConvertParams<short> params("Request", c.flags, 9);
        if (c.expected) {
            EXPECT_EQ(params.Convert(c.value), *c.expected);
        } else {
            EXPECT_THROW(params.Convert(c.value), CXlConversionException);
        }
    }
    CXlOper error;
    error.SetError(xlerrNA);
    try {
        CScalarConvertParams<double>("Rate", 32, 0.0).Convert(error);
        FAIL();
    } catch (const CXlErrorException& e) {
        EXPECT_EQ(e.GetErrorCode(), xlerrNA);  // an error given as argument passes through
    }
}

TEST(ConvertTest, VectorsAndTextLimits) {
    CXlOper grid;
    grid.AllocArray(2, 2);
    grid.Cell(0, 0).SetNum(1);
    grid.Cell(0, 1).SetString(u"2");
    grid.Cell(1, 0).SetBool(true);
    // (1, 1) stays an empty cell: the element default.
    CVectorConvertParams<double> params("Values", 32, -1.0);
    EXPECT_EQ(params.Convert(grid), (std::vector<double>{1, 2, 1, -1}));
    EXPECT_TRUE(params.Convert(Missing()).empty());
    grid.Cell(1, 1).SetString(u"x");
    EXPECT_THROW(params.Convert(grid), CXlConversionException);
    grid.Cell(1, 1).SetNum(std::nan(""));
    EXPECT_THROW(CVectorConvertParams<int>("Counts", 0, 0).Convert(grid), CXlConversionException);

    CScalarConvertParams<std::string> narrow("Name", 0, "", 0);
    EXPECT_EQ(narrow.Convert(CXlOper(std::u16string(255, u'a'))).size(), 255u);
    EXPECT_THROW(narrow.Convert(CXlOper(std::u16string(256, u'a'))), CXlConversionException);
    CScalarConvertParams<std::u16string> wide("Name", 0, u"", 4);
    EXPECT_EQ(wide.Convert(CXlOper(12.0)), u"12");
    EXPECT_THROW(wide.Convert(CXlOper(u"12345")), CXlConversionException);
}

TEST(MessageTest, NumberedMessagesFormat) {
    EXPECT_EQ(CXlMessage::FormatA(CXlMessage::ExpectedOneOf, {"Request", "0,1,2,3,4"}),
              "Expected one of 0,1,2,3,4 for Request");
    EXPECT_EQ(CXlMessage::FormatA(1, {"boom"}), "#ERROR: boom");
    EXPECT_EQ(CXlMessage::FormatW(1, {u"\u00e9"}), u"#ERROR: \u00e9");
    EXPECT_EQ(CXlMessage::FormatA(64, {"Request"}), "Expected one of {1} for Request");  // no argument: kept
    EXPECT_EQ(CXlMessage::FormatA(9999, {"x"}), "");
}

TEST(ExceptionMapTest, MatchesTheExactTypeOnly) {
    static const std::string conversion = typeid(CXlConversionException).name();
    const XlExceptionErrorMapEntry map[] = {{conversion.c_str(), xlerrValue}, {nullptr, 0}};
    CXlOper result;
    EXPECT_TRUE(XlMapExceptionToError(map, result, CXlConversionException("x")));
    EXPECT_EQ(result.GetError(), xlerrValue);
    CXlOper other;
    EXPECT_FALSE(XlMapExceptionToError(map, other, CXlUninitializedOperException()));
    EXPECT_FALSE(other.IsInitialized());

    // The application's default: error exceptions carry their code, the
    // rest become message #1.
    CXllApp* app = CXllApp::GetApp();
    CXlOper a, b;
    app->OnException(a, CXlErrorException(xlerrDiv0));
    EXPECT_EQ(a.GetError(), xlerrDiv0);
    app->OnException(b, CXlUninitializedOperException());
    EXPECT_EQ(b.GetStringW(), u"#ERROR: Value has not been set");
}

}  // namespace
