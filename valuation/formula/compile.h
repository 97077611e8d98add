#pragma once
// The compile entry of the formula language and its JSON answer.
#include <memory>
#include <string>
#include <string_view>

#include "valuation/formula/program.h"
#include "valuation/formula/schema.h"

namespace zrval::formula {

// Compiles a formula against a schema (taken over into the program) for the
// given return type and verifies it. Throws the first Failure of any stage.
program compile_formula(std::string_view source, schema definitions, value_type return_type);

// The same against a schema that the program shares, read-only, with every
// other program compiled against it.
program compile_formula(std::string_view source, std::shared_ptr<const schema> definitions,
                        value_type return_type);

// {"success":true,"languageVersion":"2.1","instructionCount":N,"diagnostics":[...]}
std::string write_compile_result(const program& code);

} // namespace zrval::formula
