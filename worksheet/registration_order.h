// The worksheet families in the order the add-in registers them.
#pragma once

#include <span>

#include "addin/registration_table.h"

namespace qn::worksheet {

// Social Security, annuity, date, insurance, pension limits, population and
// life table, utility, table commands.
std::span<const addin::FamilyRows> FamiliesInRegistrationOrder();

}  // namespace qn::worksheet
