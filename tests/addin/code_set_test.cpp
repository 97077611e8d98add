// Code sets: their code texts, the check and its message, and the sets a
// body gets from its row.
#include <gtest/gtest.h>

#include "addin/code_set.h"
#include "platform/toolkit/exceptions.h"
#include "tests/addin/sample_rows.h"

namespace qn::addin {
namespace {

template <class Set, class Code>
std::string Refusal(const Set& set, Code code, const char* name) {
  try {
    set.Check(code, name);
  } catch (const CXlConversionException& e) {
    return e.what();
  }
  return "accepted";
}

TEST(CodeSetTest, CodeTextKeepsListOrderWithNegatives) {
  const short codes[] = {0, 1, 2, -1, -2};
  const qnCodeSet<short> set(5, codes);
  EXPECT_EQ(set.CodeText(), "0,1,2,-1,-2");
  EXPECT_EQ(qnCodeSet<short>(0, nullptr).CodeText(), "");
  EXPECT_EQ(Refusal(set, short{-2}, "Request"), "accepted");
  EXPECT_EQ(Refusal(set, short{-3}, "Request"), "Expected one of 0,1,2,-1,-2 for Request");
}

TEST(CodeSetTest, BodiesGetTheirSetsFromTheirRows) {
  const auto& covComp = CodeSetOf<sample::kCovCompRow, ArgIndex(sample::kCovCompRow, u"Request")>();
  static_assert(std::is_same_v<std::decay_t<decltype(covComp)>, qnCodeSet<short>>);
  EXPECT_EQ(Refusal(covComp, short{7}, "Request"), "Expected one of 0,1,2,3,4 for Request");
  EXPECT_EQ(&covComp, &(CodeSetOf<sample::kCovCompRow, 4>()));  // built once

  const auto& payRequest = CodeSetOf<sample::kPayAverageRow, 2>();
  EXPECT_EQ(payRequest.CodeText(), "0,1,2,-1,-2");
  EXPECT_THROW(payRequest.Check(-3, "Request"), CXlConversionException);

  const auto& raiseMonth =
      CodeSetOf<sample::kPayAverageRow, 0, ArgIndex(sample::kAssumptionMembers, u"RaiseMonth")>();
  EXPECT_EQ(raiseMonth.CodeText(), "1,2,3,4,5,6,7,8,9,10,11,12");
  EXPECT_THROW(raiseMonth.Check(0, "RaiseMonth"), CXlConversionException);

  const auto& timing = CodeSetOf<sample::kServiceTableRow, 0>();
  EXPECT_NO_THROW(timing.Check(-1, "DecrementTiming"));

  // Unsigned codes compare as 16-bit unsigned values: -1 arrives as 65535.
  const auto& serviceRequest = CodeSetOf<sample::kServiceTableRow, 1>();
  static_assert(std::is_same_v<std::decay_t<decltype(serviceRequest)>, qnCodeSet<unsigned short>>);
  EXPECT_EQ(Refusal(serviceRequest, static_cast<unsigned short>(-1), "Request"),
            "Expected one of 0,1,2 for Request");

  const auto& fieldTypes = CodeSetOf<sample::kExhibitRow, 0>();
  static_assert(std::is_same_v<std::decay_t<decltype(fieldTypes)>, qnCodeSet<int>>);
  EXPECT_EQ(Refusal(fieldTypes, 65536, "FieldTypeOptions"), "Expected one of 0,1,2 for FieldTypeOptions");
}

TEST(CodeSetTest, IndexOfChecksBeforeATableIsIndexed) {
  const auto& payRequest = CodeSetOf<sample::kPayAverageRow, 2>();
  EXPECT_EQ(payRequest.IndexOf(-2, "Request"), 4u);
  EXPECT_EQ(payRequest.IndexOf(0, "Request"), 0u);
  EXPECT_THROW(payRequest.IndexOf(5, "Request"), CXlConversionException);
}

TEST(CodeSetTest, OnlyRestrictedListsWithItemsGiveSets) {
  static constexpr ValueList kEmptyRestricted{true, {}};
  EXPECT_FALSE(HasCodeSet(ArgRow{u"x", ArgType::ShortInt, 0, {}, {}, &kEmptyRestricted}));
  EXPECT_FALSE(HasCodeSet(sample::kAxArgs[8]));  // a suggestion list
  EXPECT_TRUE(HasCodeSet(sample::kCovCompArgs[4]));
}

}  // namespace
}  // namespace qn::addin
