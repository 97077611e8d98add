#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/valuation/formula/failure_matchers.h"
#include "valuation/formula/schema.h"

using namespace zrval::formula;
using formula_test::fails_with;

namespace {

// One record: fields joined by TAB.
std::string rec(std::initializer_list<std::string> fields) {
    std::string line;
    bool first = true;
    for (const std::string& f : fields) {
        if (!first) line += '\t';
        line += f;
        first = false;
    }
    return line;
}

std::string lines(std::initializer_list<std::string> records) {
    std::string text;
    for (const std::string& r : records) text += r + "\n";
    return text;
}

std::string key_list(std::size_t count, std::size_t first = 0) {
    std::string keys;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) keys += ',';
        keys += std::to_string(first + i);
    }
    return keys;
}

std::string zeros(std::size_t count) {
    std::string cells;
    for (std::size_t i = 0; i < count; ++i) cells += i ? ",0" : "0";
    return cells;
}

const std::string rate_table = lines({rec({"T", "rates", "rate", "double", "Fallback", "0", "2"}),
                                      rec({"A", "Key", "integer", "20,30,40"}),
                                      rec({"A", "Position", "integer", "0,1"}),
                                      rec({"C", "0.1,0.2,0.3,0.4,0.5,0.6"})});

TEST(FormulaSchema, ReadsFieldsAndTables) {
    const std::string text = lines({rec({"F", "salary", "EE.Salary", "double", "1"}), "",
                                    rec({"F", "bonus", "ee.bonus", "Double", "0"}),
                                    rec({"F", "plan:start-1", "Current.Start_Date", "DATE", "1"})}) +
                             rate_table;
    const schema s = parse_schema(text);
    ASSERT_EQ(s.fields.size(), 3u);
    EXPECT_EQ(s.fields[0].identity, "salary");
    EXPECT_EQ(s.fields[0].symbol, "EE.Salary");
    EXPECT_EQ(s.fields[0].type, value_type::double_type);
    EXPECT_TRUE(s.fields[0].required);
    EXPECT_FALSE(s.fields[1].required);
    EXPECT_EQ(s.fields[2].identity, "plan:start-1");
    EXPECT_EQ(s.fields[2].type, value_type::date_type);

    ASSERT_EQ(s.tables.size(), 1u);
    const table_definition& t = s.tables[0];
    EXPECT_EQ(t.identity, "rates");
    EXPECT_EQ(t.symbol, "rate");
    EXPECT_TRUE(t.fallback_allowed);
    EXPECT_EQ(t.fallback.type, value_type::double_type);
    ASSERT_EQ(t.axes.size(), 2u);
    EXPECT_FALSE(t.axes[0].positional);
    EXPECT_TRUE(t.axes[1].positional);
    EXPECT_EQ(t.axes[0].keys[1].integer, 30);
    ASSERT_EQ(t.cells.size(), 6u);
    // Row-major: key 30 (place 1) and position 1 give cell 1 * 2 + 1.
    EXPECT_EQ(t.cells[1 * 2 + 1].number, 0.4);
}

TEST(FormulaSchema, IdentitiesCompareExactlySymbolsWithoutCase) {
    const schema s = parse_schema(lines({rec({"F", "Salary", "ee.a", "double", "1"}), rec({"F", "salary", "ee.b", "double", "1"})}));
    EXPECT_EQ(s.fields.size(), 2u);
}

TEST(FormulaSchema, EmptyTextsAndTrailingLines) {
    EXPECT_TRUE(parse_schema("").fields.empty());
    EXPECT_TRUE(parse_schema("\n\n").tables.empty());
    // The last line needs no line feed.
    EXPECT_EQ(parse_schema(rec({"F", "a", "ee.a", "integer", "0"})).fields.size(), 1u);
}

struct schema_failure {
    std::string name;
    std::string text;
    std::string category;
    std::string message;
};

TEST(FormulaSchema, Failures) {
    const std::string field_a = rec({"F", "a", "ee.a", "double", "1"}) + "\n";
    const std::vector<schema_failure> cases = {
        {"unknown record", "X\tq\n", "Schema", "Unknown schema record"},
        {"lower-case record letter", rec({"f", "a", "ee.a", "double", "1"}), "Schema", "Unknown schema record"},
        {"field with four parts", rec({"F", "a", "ee.a", "double"}), "Schema", "Invalid field definition"},
        {"field identity with space", rec({"F", "a b", "ee.a", "double", "1"}), "Schema", "Invalid field definition"},
        {"field identity too long", rec({"F", std::string(161, 'x'), "ee.a", "double", "1"}), "Schema", "Invalid field definition"},
        {"symbol digit first", rec({"F", "a", "ee.1x", "double", "1"}), "Schema", "Fields must be EE.name or Current.name"},
        {"symbol empty name", rec({"F", "a", "ee.", "double", "1"}), "Schema", "Fields must be EE.name or Current.name"},
        {"symbol other prefix", rec({"F", "a", "emp.x", "double", "1"}), "Schema", "Fields must be EE.name or Current.name"},
        {"symbol three parts", rec({"F", "a", "ee.x.y", "double", "1"}), "Schema", "Fields must be EE.name or Current.name"},
        {"symbol no dot", rec({"F", "a", "salary", "double", "1"}), "Schema", "Fields must be EE.name or Current.name"},
        {"duplicate symbol other case", field_a + rec({"F", "b", "EE.A", "double", "1"}), "Collision", "Duplicate field identity or symbol"},
        {"duplicate identity", field_a + rec({"F", "a", "ee.b", "double", "1"}), "Collision", "Duplicate field identity or symbol"},
        {"field identity equals table identity", rate_table + rec({"F", "rates", "ee.r", "double", "1"}), "Collision", "Duplicate field identity or symbol"},
        {"required flag 2", rec({"F", "a", "ee.a", "double", "2"}), "Schema", "Invalid required flag"},
        {"required flag with carriage return", "F\ta\tee.a\tdouble\t1\r\n", "Schema", "Invalid required flag"},
        {"field type", rec({"F", "a", "ee.a", "Text", "1"}), "Type", "Expected Double, Integer, Date or Bool: Text"},
        {"table with six parts", rec({"T", "t", "t", "double", "Error", "0"}), "Schema", "Invalid table definition"},
        {"table symbol with dot", rec({"T", "t", "a.b", "double", "Error", "0", "1"}), "Schema", "Invalid table definition"},
        {"table named Round", rec({"T", "t", "Round", "double", "Error", "0", "1"}), "Collision", "Reserved/duplicate table identity or symbol"},
        {"table named EE", rec({"T", "t", "EE", "double", "Error", "0", "1"}), "Collision", "Reserved/duplicate table identity or symbol"},
        {"table identity equals field identity", field_a + rec({"T", "a", "t", "double", "Error", "0", "1"}), "Collision", "Reserved/duplicate table identity or symbol"},
        {"table symbol repeated", rate_table + rec({"T", "other", "RATE", "double", "Error", "0", "1"}), "Collision", "Reserved/duplicate table identity or symbol"},
        {"table of dates", rec({"T", "t", "t", "date", "Error", "2020-01-01", "1"}), "Table", "Tables must be numeric"},
        {"boundary word", rec({"T", "t", "t", "double", "error", "0", "1"}), "Table", "Unknown boundary policy"},
        {"error table without fallback", rec({"T", "t", "t", "double", "Error", "", "1"}), "MissingInput", "Missing value"},
        {"integer table with double fallback", rec({"T", "t", "t", "integer", "Error", "0.5", "1"}), "Integer", "Invalid or out-of-range Integer"},
        {"three axes", rec({"T", "t", "t", "double", "Error", "0", "3"}), "Table", "One or two axes required"},
        {"end after table line", rec({"T", "t", "t", "double", "Error", "0", "1"}) + "\n", "Table", "Missing axis"},
        {"blank line before axis", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), ""}), "Table", "Invalid axis"},
        {"axis kind", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "key", "integer", "1"})}), "Table", "Invalid axis"},
        {"date axis", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Key", "date", "2020-01-01"})}), "Table", "Numeric axis required"},
        {"double positional axis", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Position", "double", "0"})}), "Table", "Positional axis requires Integer"},
        {"positional keys from 1", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Position", "integer", "1,2"})}), "Table", "Positional keys must be 0..length-1"},
        {"repeated key", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Key", "integer", "1,2,2"})}), "Table", "Keys must be unique and ascending"},
        {"descending double keys", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Key", "double", "1.5,0.5"})}), "Table", "Keys must be unique and ascending"},
        {"empty key", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Key", "integer", "1,,3"})}), "MissingInput", "Missing value"},
        {"no cell line", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Key", "integer", "1,2"})}), "Table", "Missing table cells"},
        {"cell record letter", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Key", "integer", "1,2"}), rec({"X", "1,2"})}), "Table", "Invalid cell record"},
        {"too few cells", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Key", "integer", "1,2"}), rec({"C", "1"})}), "Table", "Incomplete rectangular table"},
        {"bad cell", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Key", "integer", "1,2"}), rec({"C", "1,x"})}), "Number", "Invalid or out-of-range Double"},
        {"infinite cell", lines({rec({"T", "t", "t", "double", "Error", "0", "1"}), rec({"A", "Key", "integer", "1,2"}), rec({"C", "1,inf"})}), "Arithmetic", "Non-finite numeric result"},
    };
    for (const schema_failure& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(fails_with([&] { parse_schema(c.text); }, c.category, c.message));
    }
}

TEST(FormulaSchema, SizeLimits) {
    EXPECT_TRUE(parse_schema(std::string(max_schema_text_bytes, '\n')).fields.empty());
    EXPECT_TRUE(fails_with([] { parse_schema(std::string(max_schema_text_bytes + 1, '\n')); }, "Limit", "Schema too large"));

    std::string fields;
    for (int i = 0; i < 1024; ++i) fields += rec({"F", "f" + std::to_string(i), "ee.f" + std::to_string(i), "double", "0"}) + "\n";
    EXPECT_EQ(parse_schema(fields).fields.size(), 1024u);
    fields += rec({"F", "extra", "ee.extra", "double", "0"});
    EXPECT_TRUE(fails_with([&] { parse_schema(fields); }, "Limit", "Field catalog exceeds 1024"));

    std::string tables;
    for (int i = 0; i < 64; ++i)
        tables += lines({rec({"T", "t" + std::to_string(i), "t" + std::to_string(i), "integer", "Error", "0", "1"}),
                         rec({"A", "Key", "integer", "5"}), rec({"C", "1"})});
    EXPECT_EQ(parse_schema(tables).tables.size(), 64u);
    tables += lines({rec({"T", "x", "x", "integer", "Error", "0", "1"}), rec({"A", "Key", "integer", "5"}), rec({"C", "1"})});
    EXPECT_TRUE(fails_with([&] { parse_schema(tables); }, "Limit", "Too many tables"));
}

TEST(FormulaSchema, CellLimit) {
    auto one_axis = [](std::size_t keys) {
        return lines({rec({"T", "t", "t", "integer", "Error", "0", "1"}), rec({"A", "Position", "integer", key_list(keys)}),
                      rec({"C", zeros(keys)})});
    };
    auto two_axes = [](std::size_t m, std::size_t n) {
        return lines({rec({"T", "t", "t", "integer", "Error", "0", "2"}), rec({"A", "Key", "integer", key_list(m)}),
                      rec({"A", "Key", "integer", key_list(n)}), rec({"C", zeros(m * n)})});
    };
    EXPECT_EQ(parse_schema(one_axis(100000)).tables[0].cells.size(), 100000u);
    EXPECT_TRUE(fails_with([&] { parse_schema(one_axis(100001)); }, "Limit", "Table exceeds 100000 cells"));
    EXPECT_EQ(parse_schema(two_axes(400, 250)).tables[0].cells.size(), 100000u);
    EXPECT_TRUE(fails_with([&] { parse_schema(two_axes(401, 250)); }, "Limit", "Table exceeds 100000 cells"));
}

TEST(FormulaSchema, IdentitiesSymbolsAndSplitting) {
    EXPECT_TRUE(is_valid_identity("a"));
    EXPECT_TRUE(is_valid_identity("EE.plan:x-1_y"));
    EXPECT_TRUE(is_valid_identity(std::string(160, 'x')));
    EXPECT_FALSE(is_valid_identity(std::string(161, 'x')));
    EXPECT_FALSE(is_valid_identity(""));
    EXPECT_FALSE(is_valid_identity("a b"));
    EXPECT_FALSE(is_valid_identity("caf\xC3\xA9"));

    EXPECT_TRUE(is_valid_symbol("_x1"));
    EXPECT_TRUE(is_valid_symbol(std::string(500, 'a')));
    EXPECT_FALSE(is_valid_symbol("1x"));
    EXPECT_FALSE(is_valid_symbol(""));
    EXPECT_FALSE(is_valid_symbol("a.b"));

    EXPECT_EQ(split_text("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(split_text("a", ','), (std::vector<std::string>{"a"}));
    EXPECT_EQ(split_text("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(split_text(",", ','), (std::vector<std::string>{"", ""}));

    EXPECT_TRUE(key_less(make_double_value(1.0), make_double_value(1.5)));
    EXPECT_FALSE(key_less(make_integer_value(2), make_integer_value(2)));
}

TEST(FormulaContext, ReadsInputLines) {
    const context_map inputs = parse_context("salary\t250.25\n\nbonus\t\nSalary\t1\nunused\tanything");
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs.at("salary"), "250.25");
    EXPECT_EQ(inputs.at("bonus"), ""); // present line, absent input
    EXPECT_EQ(inputs.at("Salary"), "1");
    EXPECT_EQ(inputs.at("unused"), "anything");
    EXPECT_TRUE(parse_context("").empty());
}

TEST(FormulaContext, Failures) {
    for (const std::string& text : {std::string("salary 1"), std::string("a\t1\t2"), std::string(161, 'x') + "\t1",
                                   std::string("a\t1\na\t2"), std::string("\t1"), std::string("a b\t1")})
        EXPECT_TRUE(fails_with([&] { parse_context(text); }, "Context", "Invalid or duplicate input")) << text;
    EXPECT_TRUE(parse_context(std::string(max_context_text_bytes, '\n')).empty());
    EXPECT_TRUE(fails_with([] { parse_context(std::string(max_context_text_bytes + 1, '\n')); }, "Limit", "Context too large"));
}

} // namespace
