// Function-wizard categories of the worksheet functions: the add-in's own
// categories, and the number of Excel's built-in Commands category for the
// table commands.
#pragma once

#include <string_view>

namespace qn::worksheet {

inline constexpr std::u16string_view kCategoryAnnuity = u"QN Annuity";
inline constexpr std::u16string_view kCategoryInsurance = u"QN Insurance";
inline constexpr std::u16string_view kCategoryPopulation = u"QN Population";
inline constexpr std::u16string_view kCategoryDate = u"QN Date";
inline constexpr std::u16string_view kCategoryPension = u"QN Pension";
inline constexpr std::u16string_view kCategorySocialSecurity = u"QN Social Security";
inline constexpr std::u16string_view kCategoryUtility = u"QN Utility";
inline constexpr std::u16string_view kCategoryCommands = u"10";

}  // namespace qn::worksheet
