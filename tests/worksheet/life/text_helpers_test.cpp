// The text and cell helpers shared by the worksheet families, and the
// unsigned code set their enumerated arguments are checked against.
#include <gtest/gtest.h>

#include "addin/code_set.h"
#include "platform/toolkit/exceptions.h"
#include "tests/worksheet/life/test_values.h"
#include "worksheet/common/exhibit_plumbing.h"
#include "worksheet/common/text_helpers.h"

namespace {

using namespace life_test;

TEST(TextHelpers, TrimOnlySpaceTabReturnAndLineFeed) {
    struct Case {
        std::u16string in, trimmed;
    } cases[] = {
        {u"", u""},
        {u" \t\r\n", u""},
        {u"\tA b \n", u"A b"},
        {u"\u00A0x\u00A0", u"\u00A0x\u00A0"},  // a non-breaking space is text
    };
    for (const Case& c : cases) {
        std::u16string text = c.in;
        qnTrim(text);
        EXPECT_EQ(text, c.trimmed);
    }
}

TEST(TextHelpers, UpperCaseKeepsLengthAndNonLetters) {
    std::u16string text = u"male 12, é!";
    qnToUpper(text);
    EXPECT_EQ(text, u"MALE 12, É!");
}

TEST(TextHelpers, UnsignedCodeSetChecksWithMessage64) {
    static const unsigned short kCodes[] = {0, 1, 2};
    const qn::addin::qnCodeSet<unsigned short> request(3, kCodes);
    EXPECT_EQ(request.CodeText(), "0,1,2");
    for (unsigned short code : kCodes) EXPECT_NO_THROW(request.Check(code, "Request"));
    try {
        request.Check(3, "Request");
        FAIL() << "code 3 accepted";
    } catch (const CXlConversionException& e) {
        EXPECT_STREQ(e.what(), "Expected one of 0,1,2 for Request");
    }
}

TEST(TextHelpers, ReadTextCell) {
    std::u16string text = u"old";
    bool nonEmpty = true;
    EXPECT_TRUE(qnReadTextCell(Nil(), text, nonEmpty));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(nonEmpty);
    text = u"old";
    EXPECT_TRUE(qnReadTextCell(Text(u"   "), text, nonEmpty));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(nonEmpty);
    EXPECT_TRUE(qnReadTextCell(Text(u" Male\t"), text, nonEmpty));
    EXPECT_EQ(text, u"Male");
    EXPECT_TRUE(nonEmpty);
    EXPECT_FALSE(qnReadTextCell(Num(3), text, nonEmpty));
    EXPECT_EQ(text, u"Male");
}

TEST(TextHelpers, ReadAgeOrDateCell) {
    constexpr std::int32_t kBirth = 22082;  // 15 June 1960
    double age = -9;
    std::int32_t date = -9;
    ASSERT_TRUE(qnReadAgeOrDateCell(Num(1097), kBirth, age, date));
    EXPECT_EQ(date, 1097);  // 1 January 1903: a date, and an age before birth
    EXPECT_LT(age, 0);
    ASSERT_TRUE(qnReadAgeOrDateCell(Num(-5), kBirth, age, date));
    EXPECT_EQ(age, 0);
    EXPECT_EQ(date, kBirth);
    ASSERT_TRUE(qnReadAgeOrDateCell(Num(65), kBirth, age, date));
    EXPECT_EQ(age, 65);
    EXPECT_EQ(date, 45823);  // 15 June 2025
    ASSERT_TRUE(qnReadAgeOrDateCell(Num(1096), kBirth, age, date));
    EXPECT_EQ(age, 1096);    // still an age: a search from the birth date
    ASSERT_TRUE(qnReadAgeOrDateCell(Num(45823.7), kBirth, age, date));
    EXPECT_EQ(date, 45823);
    EXPECT_DOUBLE_EQ(age, 65);
    age = 1;
    EXPECT_FALSE(qnReadAgeOrDateCell(Text(u"65"), kBirth, age, date));
    EXPECT_FALSE(qnReadAgeOrDateCell(Nil(), kBirth, age, date));
    EXPECT_EQ(age, 1);
}

TEST(TextHelpers, AllocResultArray) {
    CXlOper result;
    qnAllocResultArray(result, 3, 2, Num(7));
    EXPECT_EQ(Shown(result), "{7,7;7,7;7,7}");
    // An empty size and an array no sheet can hold both take the failure
    // path instead of leaving the result as it was.
    const int refused[][2] = {{0, 2}, {2, 0}, {-1, 1}, {1048577, 1}, {1, 16385}};
    for (const auto& size : refused) {
        CXlOper unchanged;
        EXPECT_THROW(qnAllocResultArray(unchanged, size[0], size[1], Num(1)), CXlErrorException)
            << size[0] << " x " << size[1];
    }
}

}  // namespace
