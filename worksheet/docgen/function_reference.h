// The worksheet function reference (docs/functions.md), written from the
// registration rows the add-in registers its functions with, so that the
// page cannot say anything the rows do not.
#pragma once

#include <string>

namespace qn::worksheet::docgen {

// The whole page, in registration order; the same rows give the same text.
std::string FunctionReference();

}  // namespace qn::worksheet::docgen
