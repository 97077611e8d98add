// One constant row per worksheet function: the single source from which the
// descriptors, definition texts, type texts, wizard lists, code sets and the
// call frame's options are derived. The rows live with their family under
// worksheet/<family>/; this header only says what a row is.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qn::addin {

// Argument types as the definition text names them.
enum class ArgType : std::uint8_t {
  Value,             // "Value": any Excel value, converted by the body
  Double,            // "Double"
  Int,               // "Int" (32-bit)
  ShortInt,          // "Short Int"
  UnsignedShortInt,  // "Unsigned Short Int"
  Boolean,           // "Boolean"
  String,            // "String"
  Reference,         // "Reference"
  Group,             // "Group": one worksheet argument holding named members
};

// Argument flags: the conversion rules handed, with the default, to the
// toolkit's argument conversion.
enum ArgFlag : std::uint16_t {
  kArgArray = 2,        // converted to a vector of the named type
  kArgZeroMissing = 16, // a numeric zero counts as not given
  kArgEmptyMissing = 32,// a missing argument or an empty cell counts as not given
  kArgTextMissing = 64, // any text counts as not given
  kArgEmptyTextMissing = 128, // an empty text counts as not given
};

struct ListItem {
  std::int32_t value;
  std::u16string_view label;
};

// A value list of the definition text. A restricted list with items gives a
// code set; any list with items gives a function-wizard drop-down list.
struct ValueList {
  bool restricted;
  std::span<const ListItem> items;
};

struct ArgRow {
  std::u16string_view name;
  ArgType type = ArgType::Value;
  std::uint16_t flags = 0;
  // The default exactly as the definition text writes it: empty for none,
  // "0", "-1.0", "true", or a quoted text such as u"\"Months\"".
  std::u16string_view defaultText = {};
  std::u16string_view help = {};
  const ValueList* list = nullptr;
  std::span<const ArgRow> members = {};  // ArgType::Group only
};

enum FunctionFlag : std::uint8_t {
  kThreadSafe = 1,
  kNoCalcInWizard = 2,  // #N/A while the function wizard is open
  kVolatile = 8,
};

enum EntryForms : std::uint8_t {
  kEntry12Only = 2,  // only the _12 entry
  kEntryBoth = 3,    // _4 and _12
};

// What the cell shows when a body fails: an exception leaves it, whatever
// its kind. Declared on the row so that no body writes its own catch-all.
enum class FailureAnswer : std::uint8_t {
  ErrorValue,   // #VALUE!
  False,        // FALSE: the table commands
  GettingData,  // #GETTING_DATA
  // The application's exception hook: #VALUE! for a conversion, the code a
  // toolkit error carries, otherwise the text "#ERROR: " and the message.
  HookText,
};

struct FunctionRow {
  std::u16string_view name;
  std::uint16_t help;             // help topic number, 0 for none
  std::u16string_view description;
  std::u16string_view category;
  std::uint16_t macroType;        // 1 worksheet function, 0 hidden, 2 command
  std::uint8_t flags;             // sum of FunctionFlag
  char resultKind;                // 'U' an Excel value, 'B' a number
  std::uint8_t entryForms;        // EntryForms
  std::span<const ArgRow> args;
  FailureAnswer failure = FailureAnswer::ErrorValue;
};

// Excel type-text letter of one argument; `wide` picks the XLOPER12 letter.
constexpr std::string_view TypeLetters(const ArgRow& a, bool wide) {
  const bool asValue = a.type == ArgType::Value || a.type == ArgType::Group ||
                       a.type == ArgType::UnsignedShortInt ||
                       (a.flags & (kArgArray | kArgEmptyMissing | kArgEmptyTextMissing)) != 0;
  if (asValue) return wide ? "Q" : "P";
  switch (a.type) {
    case ArgType::Double: return "B";
    case ArgType::Int: return "J";
    case ArgType::ShortInt: return "I";
    case ArgType::Boolean: return "A";
    case ArgType::String: return wide ? "C%" : "C";
    case ArgType::Reference: return wide ? "U" : "R";
    default: return wide ? "Q" : "P";
  }
}

}  // namespace qn::addin
