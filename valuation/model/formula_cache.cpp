#include "valuation/model/formula_cache.h"

#include <functional>
#include <utility>

#include "valuation/formula/compile.h"
#include "valuation/model/participant_schema.h"

namespace zrval::projection {

bool formula_cache::key_order::operator()(const program_key& a, const program_key& b) const {
    if (a.definitions != b.definitions) return std::less<const formula::schema*>{}(a.definitions, b.definitions);
    if (a.return_type != b.return_type) return a.return_type < b.return_type;
    // Texts of different lengths are ordered without reading them; a hit
    // then costs one comparison of equal-length texts.
    if (a.source.size() != b.source.size()) return a.source.size() < b.source.size();
    return a.source < b.source;
}

std::shared_ptr<const formula::schema> formula_cache::participant_schema(const json& participant,
                                                                         const json* text) {
    if (text == nullptr) {
        if (!builtin_schema_) builtin_schema_ = build_shared_participant_schema(participant);
        return builtin_schema_;
    }
    // Anything but text fails in the build, with its own message.
    if (!text->is_string()) return build_shared_participant_schema(participant);
    const std::string& source = text->get_ref<const std::string&>();
    const auto found = schemas_.find(std::string_view(source));
    if (found != schemas_.end()) return found->second;
    std::shared_ptr<const formula::schema> built = build_shared_participant_schema(participant);
    schemas_.emplace(source, built);
    return built;
}

std::shared_ptr<const formula::program> formula_cache::compile(
    std::string_view source, const std::shared_ptr<const formula::schema>& definitions,
    formula::value_type return_type, shared_formula_amounts** amounts) {
    const auto found = programs_.find(program_key{definitions.get(), return_type, source});
    if (found != programs_.end()) {
        if (amounts != nullptr) *amounts = &found->second->amounts;
        return found->second->code;
    }
    auto entry = std::make_unique<stored_program>();
    entry->source = std::string(source);
    entry->code =
        std::make_shared<const formula::program>(formula::compile_formula(source, definitions, return_type));
    // The stored program holds the schema, so its address cannot be reused
    // by another schema while the key lives.
    const program_key key{definitions.get(), return_type, entry->source};
    std::shared_ptr<const formula::program> code = entry->code;
    if (amounts != nullptr) *amounts = &entry->amounts;
    programs_.emplace(key, std::move(entry));
    return code;
}

} // namespace zrval::projection
