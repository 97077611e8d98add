#include "addin/function_description.h"

#include "addin/definition_text.h"
#include "addin/type_text.h"

namespace qn::addin {

FunctionDescription::FunctionDescription(const FunctionRow& row)
    : row_(row),
      entry4_(MakeEntryName(row, false).View()),
      entry12_(MakeEntryName(row, true).View()),
      type4_(MakeTypeText(row, false).View()),
      type12_(MakeTypeText(row, true).View()),
      name_(row.name),
      argNames_(ArgumentNamesText(row)),
      category_(row.category),
      description_(row.description),
      argHelps_(ArgumentHelpMultiText(row)),
      definition_(DefinitionText(row)) {
  static const char16_t kEmpty[] = u"";
  CXlFunctionDescriptor& d = descriptor_;
  d.next = nullptr;
  d.entryName4 = entry4_.c_str();
  d.entryName12 = entry12_.c_str();
  d.typeText4 = IsEntry12Only(row) ? nullptr : type4_.c_str();
  d.typeText12 = type12_.c_str();
  d.name = name_.c_str();
  d.argNamesA = nullptr;
  d.argNames = argNames_.c_str();
  d.macroType = row.macroType;
  d.categoryA = nullptr;
  d.category = category_.c_str();
  d.shortcut = kEmpty;
  d.helpTopic = row.help;
  d.helpFile = nullptr;
  d.descriptionA = nullptr;
  d.description = description_.c_str();
  d.argHelpA = nullptr;
  d.argHelp = argHelps_.c_str();
  d.reserved = nullptr;
  d.definition = definition_.c_str();
  d.reserved1 = 0;
  d.reserved2 = 0;
}

}  // namespace qn::addin
