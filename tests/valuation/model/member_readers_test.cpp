/*
 * Tests the single-member readers, each of which takes an object and a member name and returns a
 * typed value or throws a message built from that name. Calls are wrapped in failure_of from
 * failure_text.h, and an empty result means the call was accepted. The cases cover whole numbers
 * within bounds, length-limited number arrays, finite numbers, text, numbers with a fallback,
 * closed word lists, and allowed-key checks. A missing member or a non-object holder passes
 * through the JSON library's message unchanged.
 */
#include "valuation/model/member_readers.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/valuation/failure_text.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

TEST(Readers, IntInRange) {
    struct Case {
        const char* value;
        // For example, "24.0" is a whole-valued double and reads as 24. "2.5" and "-0.0" are
        // refused as non-integers, and the largest unsigned 64-bit value is numeric but out of
        // range.
        const char* failure; // "" when accepted
        int expected;
    };
    const Case cases[] = {
        {"1", "", 1},
        {"2400", "", 2400},
        {"24.0", "", 24},
        {"0", "months must be an integer in range.", 0},
        {"2401", "months must be an integer in range.", 0},
        {"2.5", "months must be an integer in range.", 0},
        {"-0.0", "months must be an integer in range.", 0},
        {R"("3")", "months must be numeric.", 0},
        {"true", "months must be numeric.", 0},
        {"null", "months must be numeric.", 0},
        {"18446744073709551615", "months must be an integer in range.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Parsing text lets each case use the exact JSON literal a client would send, including
        // one too large for a signed integer.
        const json holder = json::parse(std::string(R"({"months":)") + c.value + "}");
        int got = 0;
        // got is assigned only if the reader returns, so a failed case leaves it at 0.
        EXPECT_EQ(failure_of([&] { got = zv::read_int_in_range(holder, "months", 1, 2400); }), c.failure);
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(failure_of([] { zv::read_int_in_range(json::object(), "months", 1, 2400); }),
              "[json.exception.out_of_range.403] key 'months' not found");
    EXPECT_EQ(failure_of([] { zv::read_int_in_range(json::array(), "months", 1, 2400); }),
              "[json.exception.type_error.304] cannot use at() with array");
}

TEST(Readers, NumberArray) {
    struct Case {
        std::string value;
        const char* failure;
    };
    std::string full = "[";
    // Writes 2400 ones without the closing bracket, so the cases append "]" to stay at the limit
    // or ",1]" to exceed it by one.
    for (int i = 0; i < 2400; ++i) full += (i ? ",1" : "1");
    // An object or a string fails with the limit message rather than a type message. null counts
    // as a non-number, while negative, fractional and very large numbers pass.
    const Case cases[] = {
        {"[]", ""},
        {full + "]", ""},
        {full + ",1]", "keys exceeds array limit."},
        {"{}", "keys exceeds array limit."},
        {R"("1,2")", "keys exceeds array limit."},
        {R"([1,"2"])", "keys must contain numbers."},
        {"[1,null]", "keys must contain numbers."},
        {"[1,-2.5,3000000000000000000000]", ""},
    };
    for (const Case& c : cases) {
        // The first 40 characters are enough to tell the long arrays apart.
        SCOPED_TRACE(c.value.substr(0, 40));
        const json holder = json::parse(R"({"keys":)" + c.value + "}");
        EXPECT_EQ(failure_of([&] { zv::read_number_array(holder, "keys", 2400); }), c.failure);
    }
    const json holder = json::parse(R"({"keys":[1,-2.5,7]})");
    EXPECT_EQ(zv::read_number_array(holder, "keys", 2400), (std::vector<double>{1, -2.5, 7}));
}

TEST(Readers, FiniteNumberAndText) {
    const json holder = json::parse(R"({"n":1.5,"u":18446744073709551615,"b":false,"t":"","s":5})");
    EXPECT_EQ(zv::read_finite_number(holder, "n"), 1.5);
    // The largest unsigned 64-bit value reads as the nearest double rather than failing.
    EXPECT_EQ(zv::read_finite_number(holder, "u"), 18446744073709551615.0);
    EXPECT_EQ(failure_of([&] { zv::read_finite_number(holder, "b"); }), "b must be numeric.");
    // Empty text is still accepted as text.
    EXPECT_EQ(zv::require_text_member(holder, "t"), "");
    EXPECT_EQ(failure_of([&] { zv::require_text_member(holder, "s"); }), "s must be text.");
    EXPECT_EQ(failure_of([&] { zv::require_text_member(json(3), "s"); }),
              "[json.exception.type_error.304] cannot use at() with number");
}

// An absent member or a non-object holder gives the fallback. A present null is refused, so it is
// the member's presence, not its value, that decides between fallback and read.
TEST(Readers, NumberOrDefault) {
    EXPECT_EQ(zv::read_number_or(json::object(), "rate", 0.25), 0.25);
    EXPECT_EQ(zv::read_number_or(json("text"), "rate", 0.25), 0.25);
    EXPECT_EQ(zv::read_number_or(json{{"rate", 2}}, "rate", 0.25), 2.0);
    EXPECT_EQ(failure_of([] { zv::read_number_or(json{{"rate", nullptr}}, "rate", 0.25); }), "rate must be numeric.");
}

TEST(Readers, EnumText) {
    const auto read = [](const json& value) {
        return zv::read_enum_text(value, "axis", {"Age", "Service", "Year", "Duration"}, "");
    };
    EXPECT_EQ(read(json{{"axis", "Service"}}), "Service");
    // With an empty fallback, an absent member is refused as the empty word. Words compare
    // case-sensitively, and a non-object holder returns the fallback without any check.
    EXPECT_EQ(failure_of([&] { read(json::object()); }), "Unsupported axis: ");
    EXPECT_EQ(failure_of([&] { read(json{{"axis", "age"}}); }), "Unsupported axis: age");
    EXPECT_EQ(failure_of([&] { read(json{{"axis", 1}}); }), "axis must be text.");
    EXPECT_EQ(zv::read_enum_text(json::array(), "axis", {"Age", "Year"}, "Year"), "Year");
}

TEST(Readers, ObjectKeys) {
    // Allowed names need not all be present, and an empty object passes.
    EXPECT_NO_THROW(zv::require_object_keys(json{{"a", 1}}, {"a", "b"}));
    EXPECT_NO_THROW(zv::require_object_keys(json::object(), {"a"}));
    EXPECT_EQ(failure_of([] { zv::require_object_keys(json::array(), {"a"}); }), "Expected an object.");
    // "B" differs from the allowed "b" only by case and is reported as the first unknown name.
    EXPECT_EQ(failure_of([] { zv::require_object_keys(json{{"a", 1}, {"B", 2}, {"c", 3}}, {"a", "b", "c"}); }),
              "Unknown input property: B");
    EXPECT_EQ(failure_of([] { zv::require(false, "Some check."); }), "Some check.");
}

} // namespace
