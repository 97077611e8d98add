// What the registration rows cannot say of some functions and arguments:
// the meaning the bodies give an omitted Value argument, and notes on
// arguments whose help texts (the system's own) are terse or out of date.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "addin/function_row.h"

namespace qn::worksheet::docgen {

// The value a body uses for an omitted Value argument the row gives no
// default for, or empty.
std::string OmittedByBody(std::u16string_view argument);

// A description for a row that has none.
std::string FallbackDescription(std::u16string_view function);

// Notes on some of these arguments, printed below their table, or empty.
std::string ArgumentNotes(std::span<const addin::ArgRow> args);

// Notes on a function as a whole, printed below its arguments, or empty.
std::string FunctionNotes(std::u16string_view function);

}  // namespace qn::worksheet::docgen
