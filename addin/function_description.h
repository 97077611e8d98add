// Everything the toolkit is told about one function, derived from its row:
// the texts it owns and the 22-field descriptor pointing into them.
#pragma once

#include <string>

#include "addin/function_row.h"
#include "platform/toolkit/registration.h"

namespace qn::addin {

class FunctionDescription {
 public:
  explicit FunctionDescription(const FunctionRow& row);
  // The descriptor points into this object: it never moves.
  FunctionDescription(const FunctionDescription&) = delete;
  FunctionDescription& operator=(const FunctionDescription&) = delete;

  const FunctionRow& Row() const noexcept { return row_; }
  const CXlFunctionDescriptor& Descriptor() const noexcept { return descriptor_; }
  CXlFunctionDescriptor& Descriptor() noexcept { return descriptor_; }

  const std::u16string& Name() const noexcept { return name_; }
  const std::u16string& Definition() const noexcept { return definition_; }
  const std::u16string& ArgumentNames() const noexcept { return argNames_; }
  const std::u16string& ArgumentHelps() const noexcept { return argHelps_; }
  const std::string& TypeText4() const noexcept { return type4_; }
  const std::string& TypeText12() const noexcept { return type12_; }
  const std::string& EntryName4() const noexcept { return entry4_; }

 private:
  const FunctionRow& row_;
  std::string entry4_, entry12_, type4_, type12_;
  std::u16string name_, argNames_, category_, description_, argHelps_, definition_;
  CXlFunctionDescriptor descriptor_{};
};

}  // namespace qn::addin
