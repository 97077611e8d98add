// The allowed codes of an enumerated argument, taken from the restricted
// value list of its row. A body checks a code before it uses it, and
// indexes its own tables by the code's position, never by the raw code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "addin/function_row.h"

namespace qn::addin {

template <class Code>
class qnCodeSet {
  static_assert(std::is_same_v<Code, short> || std::is_same_v<Code, unsigned short> ||
                std::is_same_v<Code, int>);

 public:
  // Copies the codes in order and builds the code text ("0,1,2,-1,-2").
  qnCodeSet(std::size_t count, const Code* codes);
  static qnCodeSet FromList(const ValueList& list);

  // Returns when the code is in the set; otherwise throws
  // CXlConversionException "Expected one of <codes> for <argumentName>".
  void Check(Code code, const char* argumentName) const;
  // Checks the code and answers its position in the set.
  std::size_t IndexOf(Code code, const char* argumentName) const;

  const std::vector<Code>& Codes() const noexcept { return codes_; }
  const std::string& CodeText() const noexcept { return codeText_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t Find(Code code) const noexcept;
  [[noreturn]] void Reject(const char* argumentName) const;

  std::vector<Code> codes_;
  std::string codeText_;
};

extern template class qnCodeSet<short>;
extern template class qnCodeSet<unsigned short>;
extern template class qnCodeSet<int>;

// The element type of an argument's code set follows its type.
template <ArgType Type>
struct CodeTypeOf;
template <>
struct CodeTypeOf<ArgType::ShortInt> { using type = short; };
template <>
struct CodeTypeOf<ArgType::UnsignedShortInt> { using type = unsigned short; };
template <>
struct CodeTypeOf<ArgType::Int> { using type = int; };

// A restricted value list with items gives a code set; an empty restricted
// list and a suggestion list do not.
constexpr bool HasCodeSet(const ArgRow& arg) {
  return arg.list != nullptr && arg.list->restricted && !arg.list->items.empty();
}

inline constexpr std::size_t kNoMember = static_cast<std::size_t>(-1);

// Position of a named argument (or member of a group argument); a name that
// is not there fails to compile where it is used as a template argument.
constexpr std::size_t ArgIndex(std::span<const ArgRow> args, std::u16string_view name) {
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i].name == name) return i;
  throw "no argument of that name";
}
constexpr std::size_t ArgIndex(const FunctionRow& row, std::u16string_view name) {
  return ArgIndex(row.args, name);
}

template <const FunctionRow& Row, std::size_t Arg, std::size_t Member>
constexpr const ArgRow& CodedArg() {
  if constexpr (Member == kNoMember) return Row.args[Arg];
  else return Row.args[Arg].members[Member];
}

// The code set of one argument of a row (or of a member of its group),
// built once on first use: CodeSetOf<kCovCompRow, ArgIndex(kCovCompRow, u"Request")>().
template <const FunctionRow& Row, std::size_t Arg, std::size_t Member = kNoMember>
const auto& CodeSetOf() {
  constexpr const ArgRow& arg = CodedArg<Row, Arg, Member>();
  static_assert(HasCodeSet(arg), "the argument has no restricted value list with items");
  using Code = typename CodeTypeOf<arg.type>::type;
  static const qnCodeSet<Code> set = qnCodeSet<Code>::FromList(*arg.list);
  return set;
}

}  // namespace qn::addin
