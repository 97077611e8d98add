// The Excel type texts and entry names of a function, derived from its row
// at compile time, so that an entry's signature can be checked against the
// text it is registered with.
#pragma once

#include <cstddef>
#include <string_view>

#include "addin/function_row.h"

namespace qn::addin {

// A short text held by value, usable in constant expressions.
struct FixedText {
  static constexpr std::size_t kCapacity = 80;
  char text[kCapacity + 1] = {};
  std::size_t size = 0;

  constexpr void Append(std::string_view part) {
    for (char c : part) {
      if (size < kCapacity) text[size++] = c;
    }
  }
  constexpr std::string_view View() const { return {text, size}; }
};

constexpr bool IsEntry12Only(const FunctionRow& row) { return row.entryForms == kEntry12Only; }

// Result letter, one letter per argument entry, then "$" (wide text only)
// for a thread-safe function and "!" for a volatile one.
constexpr FixedText MakeTypeText(const FunctionRow& row, bool wide) {
  FixedText out;
  if (!wide && IsEntry12Only(row)) return out;  // no _4 entry, no text
  if (row.resultKind == 'B') out.Append(wide ? "Q" : "P");
  else out.Append(wide ? "U" : "R");
  for (const ArgRow& a : row.args) out.Append(TypeLetters(a, wide));
  if (wide && (row.flags & kThreadSafe)) out.Append("$");
  if (row.flags & kVolatile) out.Append("!");
  return out;
}

// The function name in ASCII (names are ASCII by construction).
constexpr FixedText AsciiName(std::u16string_view name) {
  FixedText out;
  for (char16_t c : name) {
    const char ascii[1] = {static_cast<char>(c < 0x80 ? c : '?')};
    out.Append(std::string_view(ascii, 1));
  }
  return out;
}

constexpr FixedText MakeEntryName(const FunctionRow& row, bool wide) {
  if (!wide && IsEntry12Only(row)) {
    FixedText none;
    none.Append("0");
    return none;
  }
  FixedText out = AsciiName(row.name);
  out.Append(wide ? "_12" : "_4");
  return out;
}

}  // namespace qn::addin
