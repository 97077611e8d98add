// The formula language: compile any source against a schema with fields and
// tables of every kind, and run what compiles. Failures of the formula come
// back as the language's own Failure; anything else escaping is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/valuation/formula/formula_fixture.h"
#include "valuation/formula/value.h"

namespace {

using zrval::formula::value_type;

// The first byte picks the return type asked for.
value_type ReturnType(std::uint8_t selector) {
    switch (selector % 4) {
    case 0: return value_type::double_type;
    case 1: return value_type::integer_type;
    case 2: return value_type::bool_type;
    default: return value_type::date_type;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string source(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        const auto code = formula_test::compile_test(source, ReturnType(data[0]));
        (void)zrval::formula::write_compile_result(code);
        (void)zrval::formula::evaluate_formula(code, formula_test::test_inputs());
        (void)zrval::formula::evaluate_formula_json(code, "", data[0] & 0x80);
    } catch (const zrval::formula::Failure&) {
    }
    return 0;
}
