#include "valuation/formula/compiler.h"

namespace zrval::formula {

compiler::compiler(std::string_view source, schema&& definitions, value_type return_type)
    : compiler(source, std::make_shared<const schema>(std::move(definitions)), return_type) {}

compiler::compiler(std::string_view source, std::shared_ptr<const schema> definitions, value_type return_type) {
    if (source.size() > max_source_bytes) throw Failure("Limit", "Source exceeds 64 KiB");
    tokenize(source, tokens);
    program.return_type = return_type;
    program.definitions = std::move(definitions);
    const std::vector<field_definition>& fields = program.fields();
    const std::vector<table_definition>& tables = program.tables();
    for (std::size_t i = 0; i < fields.size(); ++i)
        field_index.insert_or_assign(to_lower_ascii(fields[i].symbol), static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < tables.size(); ++i)
        table_index.insert_or_assign(to_lower_ascii(tables[i].symbol), static_cast<std::int32_t>(i));
}

bool compiler::next_is(std::string_view text) const {
    return equals_lower_ascii(current_token().text, text);
}

const token& compiler::expect(std::string_view text) {
    if (!next_is(text))
        throw Failure("Syntax", "Expected '" + std::string(text) + "'", current_token().position);
    const token& taken = current_token();
    advance();
    return taken;
}

std::string compiler::expect_identifier() {
    const token& current = current_token();
    const bool identifier = !current.text.empty() && !current.is_number &&
                            ((current.text[0] >= 'A' && current.text[0] <= 'Z') ||
                             (current.text[0] >= 'a' && current.text[0] <= 'z') || current.text[0] == '_');
    if (!identifier) throw Failure("Syntax", "Identifier required", current.position);
    advance();
    return to_lower_ascii(current.text);
}

void compiler::advance() {
    if (cursor + 1 < tokens.size()) ++cursor;
}

} // namespace zrval::formula
