#include "addin/wizard_list.h"

#include <string>

namespace qn::addin {

std::u16string qnBuildWizardList(std::span<const ListItem> items, char16_t valueSeparator,
                                 char16_t itemSeparator) {
  std::u16string text;
  for (const ListItem& item : items) {
    if (!text.empty()) text += itemSeparator;
    for (char c : std::to_string(item.value)) text += static_cast<char16_t>(c);
    text += valueSeparator;
    text += item.label;
  }
  return text;
}

std::u16string WizardListText(const FunctionRow& row, const ArgRow& arg) {
  if (!HasWizardList(arg)) return {};
  return qnBuildWizardList(arg.list->items, WizardValueSeparator(row, arg), kWizardItemSeparator);
}

}  // namespace qn::addin
