// The only place that decides the registration order. The families are
// handed to the add-in's registration table in one call while the library
// loads, so the order does not depend on how the linker orders the files.
#include "worksheet/registration_order.h"

#include "worksheet/annuity/annuity_rows.h"
#include "worksheet/annuity/insurance_rows.h"
#include "worksheet/life/date_rows.h"
#include "worksheet/life/population_rows.h"
#include "worksheet/limits/pension_rows.h"
#include "worksheet/limits/social_security_rows.h"
#include "worksheet/utility/command_rows.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet {
namespace {

constexpr addin::FamilyRows kFamilies[] = {
    limits::kSocialSecurityRows,
    annuity::kAnnuityRows,
    life::kDateRows,
    annuity::kInsuranceRows,
    limits::kPensionRows,
    life::kPopulationRows,
    utility::kUtilityRows,
    commands::kCommandRows,
};

// Runs while the library loads, before the attach hook reads the list.
[[maybe_unused]] const bool kRegistered = addin::RegisterFamilies(kFamilies);

}  // namespace

std::span<const addin::FamilyRows> FamiliesInRegistrationOrder() { return kFamilies; }

}  // namespace qn::worksheet
