#include "valuation/formula/compile.h"

#include <utility>

#include "valuation/formula/compiler.h"

namespace zrval::formula {

program compile_formula(std::string_view source, schema definitions, value_type return_type) {
    compiler state(source, std::move(definitions), return_type);
    return state.compile_program();
}

program compile_formula(std::string_view source, std::shared_ptr<const schema> definitions,
                        value_type return_type) {
    compiler state(source, std::move(definitions), return_type);
    return state.compile_program();
}

std::string write_compile_result(const program& code) {
    std::string out = "{\"success\":true,\"languageVersion\":\"2.1\",\"instructionCount\":";
    out += std::to_string(code.instructions.size());
    out += ",\"diagnostics\":[";
    bool first = true;
    for (const diagnostic& d : code.diagnostics) {
        if (!first) out += ',';
        first = false;
        out += "{\"severity\":";
        append_json_string(out, d.severity);
        out += ",\"code\":";
        append_json_string(out, d.code);
        out += ",\"message\":";
        append_json_string(out, d.message);
        out += ",\"line\":";
        out += std::to_string(d.line);
        out += ",\"column\":";
        out += std::to_string(d.column);
        out += '}';
    }
    out += "]}";
    return out;
}

} // namespace zrval::formula
