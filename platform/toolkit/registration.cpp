/*
 * Keeps a singly linked list of function descriptors, each registrar pushing its descriptor at the
 * head, and builds CXlFunction objects that copy a descriptor's texts into owned strings. Each
 * wide text comes from its wide field when set, otherwise converted from the narrow one. The
 * narrow argument names are derived the other way, so a descriptor needs only one form of each
 * text.
 */
#include "platform/toolkit/registration.h"

#include <atomic>

#include "platform/excel/xltext.h"

namespace {
// No lock guards the head: linking is a plain read followed by a write.
CXlFunctionDescriptor* g_head = nullptr;

// Prefers the wide text; null in both forms gives an empty text.
std::u16string Wide(const char16_t* wide, const char* narrow) {
    if (wide) return wide;
    if (narrow) return qn::excel::AnsiToUtf16(narrow);
    return {};
}

std::string Narrow(const char* narrow, const char16_t* wide) {
    if (narrow) return narrow;
    if (wide) return qn::excel::Utf16ToAnsi(wide);
    return {};
}

// Reads one NUL-terminated item after another until an empty item, which is the final extra NUL.
// u"a\0bc\0" yields {"a", "bc"}, the literal's own terminator ending the list.
template <class Char>
std::vector<std::u16string> SplitMulti(const Char* multi) {
    std::vector<std::u16string> out;
    if (!multi) return out;
    while (*multi) {
        std::basic_string<Char> item(multi);
        if constexpr (sizeof(Char) == 1)
            out.push_back(qn::excel::AnsiToUtf16(item));
        else
            out.push_back(item);
        // Steps over the item and its terminator to the start of the next item.
        multi += item.size() + 1;
    }
    return out;
}
}  // namespace

CXlStaticRegistrar::CXlStaticRegistrar(CXlFunctionDescriptor* descriptor) noexcept {
    if (!descriptor) return;
    descriptor->next = g_head;
    g_head = descriptor;
}

namespace qn::toolkit {
CXlFunctionDescriptor* RegistrationListHead() noexcept { return g_head; }
}  // namespace qn::toolkit

// A macro type above 2 is read as 1. Argument help prefers the wide multi-text and uses the narrow
// one only when the wide one is null.
CXlFunction::CXlFunction(const CXlFunctionDescriptor& d)
    : name_(d.name ? d.name : u""),
      argNames_(Wide(d.argNames, d.argNamesA)),
      category_(Wide(d.category, d.categoryA)),
      shortcut_(d.shortcut ? d.shortcut : u""),
      description_(Wide(d.description, d.descriptionA)),
      helpFile_(d.helpFile ? d.helpFile : u""),
      definition_(d.definition ? d.definition : u""),
      argNamesA_(Narrow(d.argNamesA, d.argNames)),
      entry4_(d.entryName4 ? d.entryName4 : ""),
      entry12_(d.entryName12 ? d.entryName12 : ""),
      type4_(d.typeText4 ? d.typeText4 : ""),
      type12_(d.typeText12 ? d.typeText12 : ""),
      argHelps_(d.argHelp ? SplitMulti(d.argHelp) : SplitMulti(d.argHelpA)),
      macroType_(d.macroType > 2 ? 1 : d.macroType),
      helpContext_(d.helpTopic) {}

// A help file "help.chm" with context 42 gives "help.chm!42".
std::u16string CXlFunction::GetHelpTopic() const {
    if (helpFile_.empty()) return {};
    std::u16string topic = helpFile_;
    topic += u'!';
    topic += qn::excel::AnsiToUtf16(std::to_string(helpContext_));
    return topic;
}
