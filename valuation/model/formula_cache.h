#pragma once
// The compiled formulas of one request, kept so that participants with the
// same schema text and formula text share one compiled program: a
// population usually repeats a handful of benefit formulas over thousands
// of members, and compiling dominates a short projection.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "valuation/formula/program.h"
#include "valuation/formula/schema.h"
#include "valuation/model/member_readers.h"
#include "valuation/model/shared_amounts.h"

namespace zrval::projection {

class formula_cache {
public:
    // The participant's schema (built-in fields and its "formulaSchema"),
    // one read-only copy for every participant with the same schema text.
    // Fails as build_participant_schema does; a failure is not kept.
    // `schema_text` is the participant's "formulaSchema", already found
    // (null when absent).
    std::shared_ptr<const formula::schema> participant_schema(const json& participant, const json* schema_text);

    // The formula compiled against the schema for the return type: the
    // program compiled earlier for the same three, else a new one. Fails as
    // compile_formula does; a failure is not kept. With `amounts`, the
    // program's amounts shared by the request's participants are set there.
    std::shared_ptr<const formula::program> compile(std::string_view source,
                                                    const std::shared_ptr<const formula::schema>& definitions,
                                                    formula::value_type return_type,
                                                    shared_formula_amounts** amounts = nullptr);

private:
    struct program_key {
        const formula::schema* definitions; // kept alive by the program it keys
        formula::value_type return_type;
        std::string_view source; // the program entry's own copy once stored
    };
    struct key_order {
        bool operator()(const program_key& a, const program_key& b) const;
    };
    struct stored_program {
        std::string source;
        std::shared_ptr<const formula::program> code;
        shared_formula_amounts amounts;
    };

    std::shared_ptr<const formula::schema> builtin_schema_; // no "formulaSchema"
    std::map<std::string, std::shared_ptr<const formula::schema>, std::less<>> schemas_; // by schema text
    // Node-based, so a key's view of its entry's source stays valid.
    std::map<program_key, std::unique_ptr<stored_program>, key_order> programs_;
};

} // namespace zrval::projection
