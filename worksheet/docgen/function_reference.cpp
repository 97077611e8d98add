#include "worksheet/docgen/function_reference.h"

#include <sstream>

#include "addin/app.h"
#include "addin/function_row.h"
#include "platform/toolkit/registration.h"
#include "worksheet/docgen/argument_notes.h"
#include "worksheet/docgen/convention_links.h"
#include "worksheet/docgen/exhibit_reference.h"
#include "worksheet/docgen/markdown.h"
#include "worksheet/registration_order.h"

namespace qn::worksheet::docgen {
namespace {

using addin::ArgRow;
using addin::ArgType;
using addin::FunctionRow;

constexpr const char* kHeading =
    "# Worksheet function reference\n"
    "\n"
    "Written by `qn-docgen` (`worksheet/docgen/`) from the registration rows the add-in\n"
    "registers its functions with (`worksheet/*/*_rows.h`). Do not edit it by hand: after\n"
    "changing a row, rebuild and run `build/worksheet/docgen/qn-docgen docs/functions.md`.\n"
    "The test `docs_functions_current` fails while this page differs from the rows.\n"
    "\n"
    "The conventions these functions share and that their values depend on (payment\n"
    "timing, fractional ages, cost-of-living increases, interest rates, deferral mortality,\n"
    "dates and ages, rounding, exhibits, created tables) are in [conventions.md](conventions.md);\n"
    "each entry below links to the sections that bear on it.\n"
    "\n"
    "How to read an entry:\n"
    "\n"
    "- *type*: `Value` is any cell value (number, text, range, array), converted by the\n"
    "  function itself; `Double`, `Int` (32-bit), `Short Int` (16-bit), `Boolean`, `String`\n"
    "  are converted by the add-in before the function runs (a value that does not convert\n"
    "  answers #VALUE!); `Group` is one range of named members, listed below the table.\n"
    "- *if omitted*: the value used when the argument is missing, and also when the\n"
    "  listed cells count as omitted. For a `Value` argument the function itself decides;\n"
    "  where it gives an omitted argument a meaning, that is shown in words. \"\u2014\" means\n"
    "  no default: an argument whose help says (OPTIONAL) may be left out and the function\n"
    "  decides what that means (see the conventions); any other must be given.\n"
    "- *code set*: the only codes accepted; any other answers #VALUE!. *Wizard list*: the\n"
    "  values the function wizard offers; other values reach the function, which checks them.\n";

const char* TypeName(ArgType type) {
    switch (type) {
        case ArgType::Value: return "Value";
        case ArgType::Double: return "Double";
        case ArgType::Int: return "Int";
        case ArgType::ShortInt: return "Short Int";
        case ArgType::UnsignedShortInt: return "Unsigned Short Int";
        case ArgType::Boolean: return "Boolean";
        case ArgType::String: return "String";
        case ArgType::Reference: return "Reference";
        case ArgType::Group: return "Group";
    }
    return "Value";
}

std::string TypeText(const ArgRow& a) {
    std::string text = TypeName(a.type);
    if (a.flags & addin::kArgArray) text += " array";
    return text;
}

// The default and the inputs that count as leaving the argument out.
std::string OmittedText(const ArgRow& a) {
    if (a.defaultText.empty()) {
        const std::string byBody = a.type == ArgType::Value ? OmittedByBody(a.name) : std::string();
        return byBody.empty() ? "\u2014" : byBody;
    }
    std::string text = Code(a.defaultText);
    std::string also;
    const auto add = [&](const char* what) { also += also.empty() ? what : std::string(", ") + what; };
    if (a.flags & addin::kArgEmptyMissing) add("empty cell");
    if (a.flags & addin::kArgEmptyTextMissing) add("empty text");
    if (a.flags & addin::kArgTextMissing) add("any text");
    if (a.flags & addin::kArgZeroMissing) add("0");
    if (!also.empty()) text += " (also for: " + also + ")";
    return text;
}

void ArgumentTable(std::ostringstream& out, std::span<const ArgRow> args) {
    out << "| argument | type | if omitted | help |\n|---|---|---|---|\n";
    for (const ArgRow& a : args)
        out << "| " << Code(a.name) << " | " << TypeText(a) << " | "
            << OmittedText(a) << " | " << Cell(a.help) << " |\n";
}

void CodeList(std::ostringstream& out, std::u16string_view owner, const ArgRow& a) {
    if (a.list == nullptr || a.list->items.empty()) return;
    out << "\n" << Code(owner) << (a.list->restricted ? " code set (any other code answers #VALUE!):" : " wizard list:")
        << "\n\n| code | meaning |\n|---|---|\n";
    for (const addin::ListItem& item : a.list->items) out << "| " << Number(item.value) << " | " << Cell(item.label) << " |\n";
}

std::string Flags(const FunctionRow& row) {
    std::string text;
    const auto add = [&](const char* what) { text += text.empty() ? what : std::string(", ") + what; };
    if (row.macroType == 2) add("command (run by name, not from a cell)");
    if (row.macroType == 0) add("hidden (not in the function wizard)");
    if (row.flags & addin::kVolatile) add("volatile (recalculated on every calculation)");
    if (row.flags & addin::kNoCalcInWizard) add("#N/A while the function wizard is open");
    return text;
}

void Function(std::ostringstream& out, const FunctionRow& row) {
    out << "\n### " << Cell(row.name) << "\n\n"
        << (row.description.empty() ? FallbackDescription(row.name) : Cell(row.description)) << "\n";
    if (const std::string flags = Flags(row); !flags.empty()) out << "\n*" << flags << ".*\n";
    out << ConventionLinks(row);
    if (row.args.empty()) {
        out << "\nNo arguments.\n";
    } else {
        out << "\n";
        ArgumentTable(out, row.args);
    }
    for (const ArgRow& a : row.args) {
        CodeList(out, a.name, a);
        if (a.type != ArgType::Group) continue;
        out << "\nMembers of " << Code(a.name)
            << " (one range of names and values, two columns or two rows; without names, by position):\n\n";
        ArgumentTable(out, a.members);
        for (const ArgRow& m : a.members) CodeList(out, m.name, m);
        out << ArgumentNotes(a.members);
    }
    out << ArgumentNotes(row.args) << FunctionNotes(row.name) << ExhibitReference(row);
}

bool Offered(const FunctionRow& row) { return row.name != addin::kFunctionWithdrawnAtOpen; }

// The toolkit's ribbon callback, registered with the functions from its
// own descriptor rather than from a row.
void RibbonCallback(std::ostringstream& out) {
    const CXlFunctionDescriptor& d = toolkit::RibbonCallbackDescriptor();
    const std::u16string_view name = d.name;
    out << "\n## The toolkit's callback\n\n### " << Cell(name) << "\n\n" << Cell(d.description) << "\n\n*"
        << (d.macroType == 2 ? "command (run by name, not from a cell)" : "function") << "; category "
        << Cell(d.category) << " (Excel's User Defined category).*\n\n"
        << "| argument | type | if omitted | help |\n|---|---|---|---|\n"
        << "| " << Code(d.argNames) << " | Value | \u2014 | " << Cell(d.argHelp) << " |\n\n"
        << "Notes on " << Code(name) << ": the add-in toolkit registers it, first of all the registrations (before"
           " `qnSaveArrayGroup`); no row of this page describes it. It is the entry a control of the add-in's"
           " ribbon calls, with that control: it answers 1 and does nothing else (0 should the call fail).\n";
}

std::u16string_view CategoryName(std::u16string_view category) {
    return category == u"10" ? std::u16string_view(u"Commands") : category;
}

// The anchor a Markdown viewer gives the function's heading.
std::string Anchor(std::u16string_view name) {
    std::string anchor = qnUtf16ToUtf8(name);
    for (char& c : anchor)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return anchor;
}

}  // namespace

std::string FunctionReference() {
    std::ostringstream out;
    out << kHeading << "\n## Contents\n\n| category | functions |\n|---|---|\n";
    for (const addin::FamilyRows& family : FamiliesInRegistrationOrder()) {
        out << "| " << Cell(CategoryName(family.front()->category)) << " |";
        const char* separator = " ";
        for (const FunctionRow* row : family) {
            if (!Offered(*row)) continue;
            out << separator << "[" << Cell(row->name) << "](#" << Anchor(row->name) << ")";
            separator = ", ";
        }
        out << " |\n";
    }
    out << "| " << Cell(toolkit::RibbonCallbackDescriptor().category) << " | [RibbonCallback](#ribboncallback) |\n";
    for (const addin::FamilyRows& family : FamiliesInRegistrationOrder()) {
        out << "\n## " << Cell(CategoryName(family.front()->category)) << "\n";
        for (const FunctionRow* row : family)
            if (Offered(*row)) Function(out, *row);
    }
    RibbonCallback(out);
    out << "\n## Withdrawn\n\n" << Code(addin::kFunctionWithdrawnAtOpen)
        << " is described but withdrawn when the add-in opens: `FinalAvgComp2` replaces it.\n";
    return out.str();
}

}  // namespace qn::worksheet::docgen
