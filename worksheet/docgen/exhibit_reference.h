// The exhibits of an annuity or insurance function, described from the
// layouts their renderer draws them with.
#pragma once

#include <string>

#include "addin/function_row.h"

namespace qn::worksheet::docgen {

// What the function's Requests other than 0 show, in Markdown; empty for a
// function without detail exhibits.
std::string ExhibitReference(const addin::FunctionRow& row);

}  // namespace qn::worksheet::docgen
