// The stack machine in text mode (documents, traces, warnings, context) and
// the run-time guards that only hand-built programs can reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/valuation/formula/failure_matchers.h"
#include "tests/valuation/formula/formula_fixture.h"
#include "valuation/formula/verifier.h"

using namespace zrval::formula;
using formula_test::compile_test;
using formula_test::fails_with;

namespace {

std::string failure_document(const char* code, const std::string& message, int line, int column) {
    return R"({"success":false,"diagnostics":[{"severity":"Error","code":")" + std::string(code) +
           R"(","message":")" + message + R"(","line":)" + std::to_string(line) + R"(,"column":)" +
           std::to_string(column) + "}]}";
}

TEST(FormulaMachineText, TracedResultDocument) {
    const program code = compile_test("double x = ee.salary * 2;\nreturn x;");
    EXPECT_EQ(evaluate_formula_json(code, "salary\t250.25\nunrelated\tanything\n", true),
              R"({"success":true,"status":"Success","type":"Double","value":"500.5","workUnits":7,)"
              R"("traceTruncated":false,"trace":[{"line":1,"column":12,"action":"EE.Salary","value":"250.25"},)"
              R"({"line":1,"column":1,"action":"x =","value":"500.5"},)"
              R"({"line":2,"column":1,"action":"return","value":"500.5"}],"warnings":[],"diagnostics":[]})");
}

TEST(FormulaMachineText, TraceActionsUseTheSchemaSpelling) {
    const program code =
        compile_test("if (EE.Count > 2 && abs(-1) == 1) { return rate[30, 1] * 1; } return 0;");
    const std::string doc = evaluate_formula_json(code, "salary\t1\ncount\t3", true);
    EXPECT_NE(doc.find(R"("action":"ee.Count","value":"3")"), std::string::npos) << doc;
    EXPECT_NE(doc.find(R"x("action":"abs()","value":"1")x"), std::string::npos) << doc;
    EXPECT_NE(doc.find(R"("action":"condition","value":"true")"), std::string::npos) << doc;
    EXPECT_NE(doc.find(R"("action":"rate[30,1]","value":"0.4")"), std::string::npos) << doc;
    // Tracing off: empty trace, same result.
    EXPECT_NE(evaluate_formula_json(code, "salary\t1\ncount\t3", false).find(R"("traceTruncated":false,"trace":[],)"),
              std::string::npos);
}

TEST(FormulaMachineText, TraceStopsAtOneThousandRows) {
    std::string source = "integer n = 0;\n";
    for (int i = 0; i < 1500; ++i) source += "n = 1;\n";
    source += "return n;";
    const program code = compile_test(source, value_type::integer_type);
    const std::string doc = evaluate_formula_json(code, "salary\t1", true);
    std::size_t rows = 0;
    for (std::size_t at = doc.find("\"action\""); at != std::string::npos; at = doc.find("\"action\"", at + 1)) ++rows;
    EXPECT_EQ(rows, 1000u);
    EXPECT_NE(doc.find(R"("traceTruncated":true)"), std::string::npos);
}

TEST(FormulaMachineText, LookupsFallbacksAndWarnings) {
    // Two probes on each axis plus the instruction: 5 units, 8 with the
    // pushes and the return.
    EXPECT_NE(evaluate_formula_json(compile_test("return rate[30, 1];"), "salary\t1", false)
                  .find(R"("value":"0.4","workUnits":8,)"),
              std::string::npos);
    // One warning per lookup position, even when the same keys miss twice.
    const program missing = compile_test("double a = rate[35, 1];\nreturn a + rate[35, 1];");
    EXPECT_EQ(evaluate_formula_json(missing, "salary\t1", false),
              R"({"success":true,"status":"SuccessWithWarnings","type":"Double","value":"0","workUnits":18,)"
              R"("traceTruncated":false,"trace":[],"warnings":[)"
              R"({"code":"TableFallback","tableId":"rates","message":"rate[35,1] returned configured fallback 0","line":1,"column":12},)"
              R"({"code":"TableFallback","tableId":"rates","message":"rate[35,1] returned configured fallback 0","line":2,"column":12}],)"
              R"("diagnostics":[]})");
    // A Double key 2 finds the key written 2.0; 2.0000001 misses an Error table.
    EXPECT_NE(evaluate_formula_json(compile_test("return strict[2.0];"), "salary\t1", false).find(R"("value":"20")"),
              std::string::npos);
    EXPECT_EQ(evaluate_formula_json(compile_test("return\n strict[2.0000001];"), "salary\t1", false),
              failure_document("TableBounds", "No cell in Strict[2.0000001]", 2, 2));
}

TEST(FormulaMachineText, ContextAndInputFailures) {
    const program salary = compile_test("return ee.salary;");
    EXPECT_EQ(evaluate_formula_json(salary, std::string(1000001, '\n'), false),
              failure_document("Limit", "Context too large", 1, 1));
    EXPECT_NE(evaluate_formula_json(salary, "salary\t1" + std::string(1000000 - 8, '\n'), false).find("\"success\":true"),
              std::string::npos);
    EXPECT_EQ(evaluate_formula_json(salary, "salary\t1\nsalary\t2", false),
              failure_document("Context", "Invalid or duplicate input", 1, 1));
    EXPECT_EQ(evaluate_formula_json(salary, "salary\t", false),
              failure_document("MissingInput", "Required input absent: EE.Salary", 1, 1));
    // A required text that is no number fails before the first instruction.
    EXPECT_EQ(evaluate_formula_json(salary, "salary\tabc", false),
              failure_document("Number", "Invalid or out-of-range Double", 1, 1));
    // An empty optional text is an absent input.
    const program bonus = compile_test("if (ismissing(ee.bonus)) { return -1; } return ee.bonus;");
    EXPECT_NE(evaluate_formula_json(bonus, "salary\t1\nbonus\t", false).find(R"("value":"-1")"), std::string::npos);
    EXPECT_NE(evaluate_formula_json(bonus, "salary\t1\nbonus\t2.5", false).find(R"("value":"2.5")"),
              std::string::npos);
    // An optional text is read only where it is loaded.
    EXPECT_EQ(evaluate_formula_json(bonus, "salary\t1\nbonus\tx", false),
              failure_document("Number", "Invalid or out-of-range Double", 1, 48));
    // Result texts of other types.
    EXPECT_NE(evaluate_formula_json(compile_test("return ee.flag;", value_type::bool_type), "salary\t1\nflag\tTRUE", false)
                  .find(R"("type":"Bool","value":"true")"),
              std::string::npos);
    EXPECT_NE(evaluate_formula_json(compile_test("return 1234567.0;"), "salary\t1", false)
                  .find(R"("type":"Double","value":"1.234567e+06")"),
              std::string::npos);
}

// A verified program of 16384 instructions: a short prelude, then groups of
// (push key, lookup, store) on a table of 65535 keys, each lookup costing
// exactly 16 probes, so every group costs 19 units.
program expensive(int prelude_units) {
    std::string keys;
    for (int i = 0; i < 65535; ++i) keys += (i ? "," : "") + std::to_string(i);
    std::string cells;
    for (int i = 0; i < 65535; ++i) cells += i ? ",1" : "1";
    program code = compile_formula("return 1;",
                                   parse_schema("T\tbig\tbig\tinteger\tError\t0\t1\nA\tKey\tinteger\t" + keys +
                                                "\nC\t" + cells + "\n"),
                                   value_type::integer_type);
    code.instructions.clear();
    code.local_types = {value_type::integer_type};
    auto add = [&](opcode op, std::int32_t operand, value v = make_integer_value(0)) {
        instruction i;
        i.code = op;
        i.operand = operand;
        i.constant = v;
        i.name = "n";
        i.position = source_position{static_cast<std::int32_t>(code.instructions.size() + 1), 1};
        code.instructions.push_back(i);
    };
    for (int i = 0; i < prelude_units; ++i) add(opcode::push_constant, 0);
    for (int i = 0; i < prelude_units; ++i) add(opcode::store_local, 0);
    while (code.instructions.size() + 3 <= max_instructions - 2) {
        add(opcode::push_constant, 0, make_integer_value(12345));
        add(opcode::table_lookup, 0);
        add(opcode::store_local, 0);
    }
    add(opcode::load_local, 0);
    add(opcode::return_value, 0);
    verify_program(code);
    return code;
}

// Entries found beforehand stand for the map's own: the machine reads them,
// type-checks them, and searches the map for those left null.
TEST(FormulaMachineInputs, EntriesFoundBeforehand) {
    const program code = compile_test("if (ismissing(ee.bonus)) { return ee.salary; } return ee.salary + ee.bonus;");
    value_map inputs = formula_test::test_inputs();
    std::vector<const value*> found(code.fields().size(), nullptr);
    found[0] = &inputs.at("salary");
    EXPECT_EQ(evaluate_formula(code, inputs, found.data(), nullptr).number, 1000.0);
    inputs["bonus"] = make_double_value(5);
    EXPECT_EQ(evaluate_formula(code, inputs, found.data(), nullptr).number, 1005.0); // bonus searched
    inputs.at("salary") = make_double_value(7);
    EXPECT_EQ(evaluate_formula(code, inputs, found.data(), nullptr).number, 12.0); // read where it lies
    inputs.at("salary") = make_integer_value(7);
    EXPECT_TRUE(fails_with([&] { evaluate_formula(code, inputs, found.data(), nullptr); }, "Context",
                           "Input type differs: EE.Salary", 1, 1));
}

TEST(FormulaMachineBudget, WorkBudgetStopsAnExpensiveFormula) {
    // 100000 = 19 * 5263 + 3: without a prelude the 100001st unit is the
    // second probe of the 5264th lookup (instruction 15791).
    const program probes = expensive(0);
    EXPECT_TRUE(fails_with([&] { evaluate_formula(probes, {}); }, "Limit", "Lookup work budget exceeded", 15791, 1));
    EXPECT_EQ(evaluate_formula_json(probes, "", false),
              failure_document("Limit", "Lookup work budget exceeded", 15791, 1));
    // A prelude of 22 units makes 5262 groups end at exactly 100000; the
    // next instruction (number 15809) is one too many.
    const program instructions = expensive(11);
    EXPECT_TRUE(fails_with([&] { evaluate_formula(instructions, {}); }, "Limit", "Evaluation work budget exceeded",
                           15809, 1));
}

// Programs that never went through the verifier still cannot make the
// machine read or write out of bounds.
TEST(FormulaMachineGuards, UnverifiedPrograms) {
    program code = compile_test("return 1;", value_type::integer_type);
    instruction push;
    push.code = opcode::push_constant;
    push.constant = make_integer_value(1);
    push.position = source_position{4, 2};
    instruction ret;
    ret.code = opcode::return_value;
    instruction add;
    add.code = opcode::add;
    add.position = source_position{5, 6};

    code.instructions.assign(257, push);
    code.instructions.push_back(ret);
    EXPECT_TRUE(fails_with([&] { evaluate_formula(code, {}); }, "Limit", "Evaluation stack limit exceeded", 4, 2));

    code.instructions = {push, add, ret};
    EXPECT_TRUE(fails_with([&] { evaluate_formula(code, {}); }, "Bytecode", "Stack underflow", 5, 6));

    code.instructions = {push};
    EXPECT_TRUE(fails_with([&] { evaluate_formula(code, {}); }, "Bytecode", "Missing return", 4, 2));

    instruction load;
    load.code = opcode::load_local;
    load.operand = 5;
    code.instructions = {load, ret};
    EXPECT_THROW(evaluate_formula(code, {}), std::out_of_range);
    code.local_types = {value_type::integer_type};
    load.operand = 0;
    code.instructions = {load, ret};
    EXPECT_TRUE(fails_with([&] { evaluate_formula(code, {}); }, "Bytecode", "Uninitialized local"));

    // Binary operations check their operand types themselves.
    EXPECT_TRUE(fails_with([] { apply_binary_op(opcode::add, make_integer_value(1), make_double_value(1)); },
                           "Bytecode", "Operand types differ"));
    EXPECT_TRUE(fails_with([] { apply_binary_op(opcode::divide, make_integer_value(1), make_integer_value(1)); },
                           "Bytecode", "Invalid arithmetic operation"));
    EXPECT_TRUE(fails_with([] { apply_binary_op(opcode::add, make_bool_value(true), make_bool_value(true)); },
                           "Bytecode", "Invalid arithmetic type"));
    EXPECT_EQ(apply_binary_op(opcode::less, make_bool_value(false), make_bool_value(true)).integer, 1);
    EXPECT_EQ(apply_binary_op(opcode::greater_equal, make_date_value(2020, 1, 2), make_date_value(2020, 1, 2)).integer,
              1);
}

} // namespace
