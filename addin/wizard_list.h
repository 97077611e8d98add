// Function-wizard drop-down lists built from the value lists of a row.
#pragma once

#include <span>
#include <string>

#include "addin/function_row.h"

namespace qn::addin {

inline constexpr char16_t kWizardItemSeparator = u';';

// Items "value<valueSep>label" joined by itemSep; no items give an empty text.
std::u16string qnBuildWizardList(std::span<const ListItem> items, char16_t valueSeparator,
                                 char16_t itemSeparator);

// Only plain arguments with a non-empty value list get a wizard list.
constexpr bool HasWizardList(const ArgRow& arg) {
  return arg.type != ArgType::Group && arg.list != nullptr && !arg.list->items.empty();
}

// "~" for the Request lists of the annuity and insurance functions, whose
// labels hold commas ("Annual cash flow, PV"); "," for every other list.
constexpr char16_t WizardValueSeparator(const FunctionRow& row, const ArgRow& arg) {
  const bool requestFamily = row.category == u"QN Annuity" || row.category == u"QN Insurance";
  return requestFamily && arg.name == u"Request" ? u'~' : u',';
}

std::u16string WizardListText(const FunctionRow& row, const ArgRow& arg);

}  // namespace qn::addin
