// What an entry answers when its body cannot: the failure answer as the
// export's return type holds it, and which answers the build refuses
// (QN_C_EXPORT, platform/entry/entry.h) because the type could only hold
// something else.
#include <cstdint>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/entry/entry.h"

namespace {

using qn::entry::FailureFits;

template <class T, T V>
struct Answer {
    static constexpr T kAnswer = V;
};
struct FailureValue {
    static constexpr double kAnswer = -2147483587.0;
};
struct NullAnswer {
    static constexpr auto kAnswer = nullptr;
};
struct IntOfArgument {
    static constexpr auto kAnswer = [](int& n) { return n; };
};
struct Nothing {
    static constexpr auto kAnswer = qn::entry::kNoAnswer;
};

// Answers the return type holds as they are.
static_assert(FailureFits<double, FailureValue>());
static_assert(FailureFits<double, Answer<int, 0>>());
static_assert(FailureFits<bool, Answer<bool, false>>());
static_assert(FailureFits<bool, Answer<int, 0>>());
static_assert(FailureFits<bool, Answer<int, 1>>());
static_assert(FailureFits<std::int16_t, Answer<int, -3>>());
static_assert(FailureFits<std::int32_t, Answer<int, -3>>());
static_assert(FailureFits<const char*, NullAnswer>());
static_assert(FailureFits<int, IntOfArgument, int>());
static_assert(FailureFits<void, Nothing, int>());
static_assert(FailureFits<void, IntOfArgument, int>());

// Answers it could only narrow: refused at compile time.
static_assert(!FailureFits<bool, Answer<int, 2>>());
static_assert(!FailureFits<bool, Answer<int, -3>>());
static_assert(!FailureFits<bool, FailureValue>());
static_assert(!FailureFits<std::int16_t, Answer<int, 100000>>());
static_assert(!FailureFits<std::uint16_t, Answer<int, -1>>());
static_assert(!FailureFits<std::int32_t, FailureValue>());
static_assert(!FailureFits<std::int16_t, IntOfArgument, int>());
static_assert(!FailureFits<const char*, Answer<int, 0>>());
static_assert(!FailureFits<void, Answer<int, 0>>());
static_assert(!FailureFits<int, Nothing, int>());

template <class R, class... A>
R Throws(A...) {
    throw std::runtime_error("no answer");
}

TEST(Entry, AnswersItsFailureWhenTheBodyThrows) {
    EXPECT_EQ((qn::entry::Entry<&Throws<double, int>, FailureValue>::Call(4)), -2147483587.0);
    EXPECT_EQ((qn::entry::Entry<&Throws<std::int16_t>, Answer<int, -3>>::Call()), -3);
    EXPECT_EQ((qn::entry::Entry<&Throws<bool>, Answer<int, 0>>::Call()), false);
    EXPECT_EQ((qn::entry::Entry<&Throws<int, int>, IntOfArgument>::Call(17)), 17);
    EXPECT_EQ((qn::entry::Entry<&Throws<const char*>, NullAnswer>::Call()), nullptr);
    qn::entry::Entry<&Throws<void, int>, Nothing>::Call(1);
}

}  // namespace
