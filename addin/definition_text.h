// The texts of a function's registration that are built from its row: the
// definition text in the toolkit's nested-list notation, the argument-name
// text and the argument-help multi-text.
#pragma once

#include <string>
#include <string_view>

#include "addin/function_row.h"

namespace qn::addin {

// The type name the definition text gives an argument ("Short Int", ...).
std::u16string_view ArgTypeName(ArgType type);

// One text item of the notation: bare, or in double quotes with each inner
// quote preceded by a backslash when it holds a comma or a double quote.
void AppendTextItem(std::u16string& out, std::u16string_view text);

// The whole definition: a list of 19 items.
std::u16string DefinitionText(const FunctionRow& row);

// Argument names joined by "," (empty without arguments).
std::u16string ArgumentNamesText(const FunctionRow& row);

// The help text an argument shows: its own, or for a group the composed
// "<n> items: Name (help); ..." text.
std::u16string ArgumentHelpText(const ArgRow& arg);

// One NUL-terminated help text per argument, then one more NUL.
std::u16string ArgumentHelpMultiText(const FunctionRow& row);

}  // namespace qn::addin
