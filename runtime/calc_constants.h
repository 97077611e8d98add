#pragma once
// Numbers shared by the calculation engine. Times are years; the tolerances
// keep payments that should fall on a year boundary, a segment start or the
// end of a table on the intended side of it despite rounding. Each role has
// its own name here; a reader of a time takes the name of its role.
namespace qn::runtime {

// Tolerance on times (about a tenth of a second in years): the worksheet
// writes a step of a series this much before or after its date.
inline constexpr double kEps = 3.1623153207852663e-9;
// A second spelling of the same tolerance, eleven ulps larger, kept for the
// readers that have always used it: the dates of a payment grid near now
// (kDateReach below) and the end of a select table.
inline constexpr double kEpsAlt = 3.162315320785271e-9;
inline constexpr double kEps5 = 1.5811576603926332e-8;
inline constexpr double kEps9 = 2.8460837887067397e-8;

// The roles of the tolerances in reading a rate schedule:
// - a cost-of-living year steps kAnniversaryReach before each anniversary
//   of its origin, so that a payment on an anniversary takes the step
//   however its time rounds;
inline constexpr double kAnniversaryReach = kEps;
// - a from-time less than kFromTimeReach after a time counts as at it, so
//   that a time computed a few ulps short of a from-time written on a date
//   reads the segment, while a step written kEps after its date (a series
//   whose steps come just after their dates) stays after the date;
inline constexpr double kFromTimeReach = kEps / 2;
// - a payment at the end of its period (immediate) reads the schedule
//   kReadingLead before its date, on the side of the period it pays for.
inline constexpr double kReadingLead = kEps5;
// The role of kEpsAlt on dates: a date of a payment grid (the next
// payment of a contract in force, the end of a cover's running period, the
// reversion's monthly dates) within kDateReach of now is now.
inline constexpr double kDateReach = kEpsAlt;

// Guards counts of payments against a product m * years just short of a
// whole number.
inline constexpr double kCountGuard = 1.0000000000001;
// From-time of the one-year cost-of-living step (1 - kEps).
inline constexpr double kOneLessEps = 0.9999999968376847;

}  // namespace qn::runtime

// What a calculation export answers when it cannot compute a value.
inline constexpr double qnFailureValue = -2147483587.0;
