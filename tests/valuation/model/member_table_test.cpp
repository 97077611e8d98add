#include "valuation/model/member_table.h"

#include <array>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/valuation/failure_text.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

// The long name has lookalikes that differ from it only in the middle.
enum place : std::size_t { p_id, p_count, p_kind, p_long };
constexpr zv::member_names kNames(std::array<std::string_view, 4>{"id", "count", "kind", "abcdefgh1ijklmnop"});

TEST(MemberTable, FailsAndReadsAsTheObjectReaders) {
    // Each object read both ways: through the table and through the
    // readers that look each name up in the object.
    const char* objects[] = {
        R"({"id":"A","count":3,"kind":"Annual"})",
        R"({"kind":"Annual","count":3,"id":"A"})",           // out of order
        R"({"id":"A","count":3,"abcdefgh2ijklmnop":1})",     // a lookalike of an allowed name
        R"({"id":"A","Count":3})",                           // names are compared exactly
        R"({"id":"A","coune":3})",                           // a short lookalike
        R"({"id":"A","count\u0000":3})",                     // a longer one
        R"({"id":"A","count":3,"kind":"Annu\u00e9"})",       // a word beyond ASCII
        R"({"id":"A","extra":1,"other":2})",                 // the first unknown name is reported
        R"({"count":3,"kind":"Annual"})",                    // missing: the library's error
        R"({"id":7,"count":3,"kind":"Annual"})",
        R"({"id":"A","count":"3","kind":"Annual"})",
        R"({"id":"A","count":2.5,"kind":"Annual"})",
        R"({"id":"A","count":30,"kind":"Annual"})",
        R"({"id":"A","count":3,"kind":"Weekly"})",
        R"({"id":"A","count":3})",                           // absent: the fallback
        R"({"id":"A","count":3,"kind":null})",
        R"({"id":"A","count":3,"kind":"Annual","abcdefgh1ijklmnop":0.5})",
        R"([1,2])",
    };
    for (const char* text : objects) {
        const json object = json::parse(text);
        const auto by_table = [&] {
            const zv::member_table members(object, kNames);
            std::string read = members.text(p_id);
            read += ' ' + std::to_string(members.int_in_range(p_count, 1, 12));
            read += ' ';
            read += members.enum_text(p_kind, {"Annual", "Monthly"}, "Monthly");
            if (members.contains(p_long)) read += ' ' + std::to_string(members.number(p_long));
            return read;
        };
        const auto by_object = [&] {
            zv::require_object_keys(object, kNames.names);
            std::string read = zv::require_text_member(object, "id");
            read += ' ' + std::to_string(zv::read_int_in_range(object, "count", 1, 12));
            read += ' ' + zv::read_enum_text(object, "kind", {"Annual", "Monthly"}, "Monthly");
            if (object.contains("abcdefgh1ijklmnop")) {
                read += ' ' + std::to_string(zv::read_finite_number(object, "abcdefgh1ijklmnop"));
            }
            return read;
        };
        std::string table_read;
        std::string object_read;
        const std::string table_failure = failure_of([&] { table_read = by_table(); });
        const std::string object_failure = failure_of([&] { object_read = by_object(); });
        EXPECT_EQ(table_failure, object_failure) << text;
        EXPECT_EQ(table_read, object_read) << text;
    }
}

TEST(MemberTable, NameHeldTwiceReadsAsItsFirst) {
    // Only a tree built in code can hold a name twice.
    json object = json::object();
    auto& members = object.get_ref<json::object_t&>();
    members.emplace_back("id", "first");
    members.emplace_back("id", "second");
    EXPECT_EQ(zv::member_table(object, kNames).text(p_id), object.at("id").get<std::string>());
    EXPECT_EQ(zv::member_table(object, kNames).text(p_id), "first");
}

} // namespace
