// The sections of docs/conventions.md that bear on a function, linked from
// its entry in the reference.
#pragma once

#include <string>

#include "addin/function_row.h"

namespace qn::worksheet::docgen {

// A "Conventions:" line linking each section that bears on the function, in
// the page's order, or empty for a function none bears on.
std::string ConventionLinks(const addin::FunctionRow& row);

}  // namespace qn::worksheet::docgen
