#pragma once
// Numbers shared by the calculation engine. Times are years; the tolerances
// keep payments that should fall on a year boundary, a segment start or the
// end of a table on the intended side of it despite rounding.
namespace qn::runtime {

// Tolerance on times (about a tenth of a second in years).
inline constexpr double kEps = 3.1623153207852663e-9;
// A second spelling of the same tolerance, eleven ulps larger; the re-basing
// of cost-of-living schedules and the select-table end use it.
inline constexpr double kEpsAlt = 3.162315320785271e-9;
inline constexpr double kEps5 = 1.5811576603926332e-8;
inline constexpr double kEps9 = 2.8460837887067397e-8;
// Guards counts of payments against a product m * years just short of a
// whole number.
inline constexpr double kCountGuard = 1.0000000000001;
// From-time of the one-year cost-of-living step (1 - kEps).
inline constexpr double kOneLessEps = 0.9999999968376847;

}  // namespace qn::runtime

// What a calculation export answers when it cannot compute a value.
inline constexpr double qnFailureValue = -2147483587.0;
