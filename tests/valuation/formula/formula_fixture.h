#pragma once
// A schema and inputs shared by the compile and run tests.
#include <string>

#include "valuation/formula/compile.h"
#include "valuation/formula/compiler.h"
#include "valuation/formula/machine.h"
#include "valuation/formula/schema.h"

namespace formula_test {

// Fields of every type, a two-axis Fallback table (the cell for 30 and
// position 1 is 0.4) and a one-axis Error table on Double keys.
inline const char* const test_schema_text =
    "F\tsalary\tEE.Salary\tdouble\t1\n"
    "F\tbonus\tee.bonus\tdouble\t0\n"
    "F\tbirth\tEE.BirthDate\tdate\t0\n"
    "F\tcount\tee.Count\tinteger\t0\n"
    "F\tflag\tee.Flag\tbool\t0\n"
    "F\tasof\tCurrent.Date\tdate\t0\n"
    "T\trates\trate\tdouble\tFallback\t0\t2\n"
    "A\tKey\tinteger\t20,30,40\n"
    "A\tPosition\tinteger\t0,1\n"
    "C\t0.1,0.2,0.3,0.4,0.5,0.6\n"
    "T\tstrict-table\tStrict\tdouble\tError\t0\t1\n"
    "A\tKey\tdouble\t1,2.0,3.5\n"
    "C\t10,20,30\n";

inline zrval::formula::program compile_test(const std::string& source,
                                            zrval::formula::value_type type = zrval::formula::value_type::double_type) {
    return zrval::formula::compile_formula(source, zrval::formula::parse_schema(test_schema_text), type);
}

// Inputs: salary 1000, birth 1960-07-15, count 3, flag true, as-of 2025-01-01;
// the optional bonus is absent.
inline zrval::formula::value_map test_inputs() {
    using namespace zrval::formula;
    return value_map{{"salary", make_double_value(1000)}, {"birth", make_date_value(1960, 7, 15)},
                     {"count", make_integer_value(3)},    {"flag", make_bool_value(true)},
                     {"asof", make_date_value(2025, 1, 1)}};
}

} // namespace formula_test
