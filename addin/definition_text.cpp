#include "addin/definition_text.h"

#include <cstdint>

namespace qn::addin {
namespace {

void AppendNumber(std::u16string& out, std::int64_t value) {
  if (value < 0) {
    out += u'-';
    value = -value;
  }
  char16_t digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

void AppendValueList(std::u16string& out, const ValueList& list) {
  out += list.restricted ? u"{1,1,{" : u"{0,1,{";
  bool first = true;
  for (const ListItem& item : list.items) {
    if (!first) out += u',';
    first = false;
    out += u'{';
    AppendNumber(out, item.value);
    out += u',';
    AppendTextItem(out, item.label);
    out += u'}';
  }
  out += u"}}";
}

// The nine (or ten, with a value list) items of a plain argument.
void AppendPlainArgument(std::u16string& out, const ArgRow& arg) {
  out += u'{';
  AppendTextItem(out, arg.name);
  out += u',';
  out += ArgTypeName(arg.type);
  out += u',';
  AppendNumber(out, arg.flags);
  out += u',';
  AppendTextItem(out, arg.defaultText);
  out += u',';
  AppendTextItem(out, arg.help);
  out += u",,";
  if (arg.flags & kArgArray) out += u"{{{,},{,}}}";
  out += u",,";
  if (arg.list) {
    out += u',';
    AppendValueList(out, *arg.list);
  }
  out += u'}';
}

void AppendArgumentEntry(std::u16string& out, const ArgRow& arg) {
  if (arg.type != ArgType::Group) {
    out += u"{0,";
    AppendPlainArgument(out, arg);
    out += u'}';
    return;
  }
  // The group's header is shaped like a plain argument without default or help.
  out += u"{1,{{";
  AppendTextItem(out, arg.name);
  out += u",Group,";
  AppendNumber(out, arg.flags);
  out += u",,,,,,},5,0,{";
  bool first = true;
  for (const ArgRow& member : arg.members) {
    if (!first) out += u',';
    first = false;
    AppendArgumentEntry(out, member);
  }
  out += u"}}}";
}

}  // namespace

std::u16string_view ArgTypeName(ArgType type) {
  switch (type) {
    case ArgType::Value: return u"Value";
    case ArgType::Double: return u"Double";
    case ArgType::Int: return u"Int";
    case ArgType::ShortInt: return u"Short Int";
    case ArgType::UnsignedShortInt: return u"Unsigned Short Int";
    case ArgType::Boolean: return u"Boolean";
    case ArgType::String: return u"String";
    case ArgType::Reference: return u"Reference";
    case ArgType::Group: return u"Group";
  }
  return u"Value";
}

void AppendTextItem(std::u16string& out, std::u16string_view text) {
  if (text.find_first_of(u",\"") == std::u16string_view::npos) {
    out += text;
    return;
  }
  out += u'"';
  for (char16_t c : text) {
    if (c == u'"') out += u'\\';
    out += c;
  }
  out += u'"';
}

std::u16string DefinitionText(const FunctionRow& row) {
  std::u16string out;
  out.reserve(256 + 160 * row.args.size());
  out += u'{';
  AppendTextItem(out, row.name);
  out += u",,,";
  if (row.description.empty()) out += u"{}";
  else AppendTextItem(out, row.description);
  out += u',';
  AppendTextItem(out, row.category);
  out += u',';
  AppendNumber(out, row.macroType);
  out += u',';
  AppendNumber(out, row.flags);
  out += u',';
  out += static_cast<char16_t>(row.resultKind);
  out += u",{";
  bool first = true;
  for (const ArgRow& arg : row.args) {
    if (!first) out += u',';
    first = false;
    AppendArgumentEntry(out, arg);
  }
  out += u"},{},";
  AppendNumber(out, row.entryForms);
  out += u",,";
  AppendNumber(out, row.help);
  out += u",0,,,,0,0}";
  return out;
}

std::u16string ArgumentNamesText(const FunctionRow& row) {
  std::u16string out;
  for (const ArgRow& arg : row.args) {
    if (!out.empty()) out += u',';
    out += arg.name;
  }
  return out;
}

std::u16string ArgumentHelpText(const ArgRow& arg) {
  if (arg.type != ArgType::Group) return std::u16string(arg.help);
  std::u16string out;
  AppendNumber(out, static_cast<std::int64_t>(arg.members.size()));
  out += u" items: ";
  bool first = true;
  for (const ArgRow& member : arg.members) {
    if (!first) out += u"; ";
    first = false;
    out += member.name;
    out += u" (";
    out += member.help;
    out += u')';
  }
  return out;
}

std::u16string ArgumentHelpMultiText(const FunctionRow& row) {
  std::u16string out;
  for (const ArgRow& arg : row.args) {
    out += ArgumentHelpText(arg);
    out += u'\0';
  }
  out += u'\0';
  return out;
}

}  // namespace qn::addin
