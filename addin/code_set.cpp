#include "addin/code_set.h"

#include "platform/toolkit/exceptions.h"
#include "platform/toolkit/message.h"

namespace qn::addin {

template <class Code>
qnCodeSet<Code>::qnCodeSet(std::size_t count, const Code* codes) : codes_(codes, codes + count) {
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    if (i != 0) codeText_ += ',';
    codeText_ += std::to_string(codes_[i]);
  }
}

template <class Code>
qnCodeSet<Code> qnCodeSet<Code>::FromList(const ValueList& list) {
  std::vector<Code> codes;
  codes.reserve(list.items.size());
  for (const ListItem& item : list.items) codes.push_back(static_cast<Code>(item.value));
  return qnCodeSet(codes.size(), codes.data());
}

template <class Code>
std::size_t qnCodeSet<Code>::Find(Code code) const noexcept {
  for (std::size_t i = 0; i < codes_.size(); ++i)
    if (codes_[i] == code) return i;
  return kNone;
}

template <class Code>
void qnCodeSet<Code>::Reject(const char* argumentName) const {
  throw CXlConversionException(
      CXlMessage::FormatA(CXlMessage::ExpectedOneOf, {argumentName ? argumentName : "", codeText_}));
}

template <class Code>
void qnCodeSet<Code>::Check(Code code, const char* argumentName) const {
  if (Find(code) == kNone) Reject(argumentName);
}

template <class Code>
std::size_t qnCodeSet<Code>::IndexOf(Code code, const char* argumentName) const {
  const std::size_t at = Find(code);
  if (at == kNone) Reject(argumentName);
  return at;
}

template class qnCodeSet<short>;
template class qnCodeSet<unsigned short>;
template class qnCodeSet<int>;

}  // namespace qn::addin
