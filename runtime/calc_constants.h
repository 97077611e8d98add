#pragma once
// Numbers shared by the calculation engine. Times are years; the tolerances
// keep payments that should fall on a year boundary, a segment start or the
// end of a table on the intended side of it despite rounding. Each question
// a reader asks of a time, an age or a date has one name here, with its
// reason, and every layer (the tables, the C exports, the worksheet) asks
// it by that name.
#include <cmath>

namespace qn::runtime {

// The time tolerance (about a tenth of a second in years) and its multiples
// five and nine. A reader never takes these bare: it takes the name of its
// question below.
inline constexpr double kEps = 3.1623153207852663e-9;
inline constexpr double kEps5 = 5.0 * kEps;
inline constexpr double kEps9 = 9.0 * kEps;

// The roles of the tolerances in reading a rate schedule:
// - a cost-of-living year steps kAnniversaryReach before each anniversary
//   of its origin, so that a payment on an anniversary takes the step
//   however its time rounds;
inline constexpr double kAnniversaryReach = kEps;
// - a from-time less than kFromTimeReach after a time counts as at it, so
//   that a time computed a few ulps short of a from-time written on a date
//   reads the segment, while a step written kStepLead after its date (a
//   series whose steps come just after their dates) stays after the date;
inline constexpr double kFromTimeReach = kEps / 2;
// - a payment at the end of its period (immediate) reads the schedule
//   kReadingLead before its date, on the side of the period it pays for;
inline constexpr double kReadingLead = kEps5;
// - a step written on a time (a spot rate's, a cost-of-living value's, a
//   year of a one-column array, a flat increase's first anniversary) is
//   kept kStepLead before it, so that a payment on the time takes the step
//   however its time rounds; a series whose steps come just after their
//   dates keeps them kStepLead after;
inline constexpr double kStepLead = kEps;
// - the times of a rate table rise by more than kRateTimeStep from one row
//   to the next, so that no two steps are one within the tolerance;
inline constexpr double kRateTimeStep = kEps;
// - a rate reader reads the rows up to kHorizonReach past the last time
//   the payments read, so that a row written on that time is read however
//   the time rounds.
inline constexpr double kHorizonReach = kEps;
static_assert(kFromTimeReach < kStepLead, "a step kept after its date must stay after it");

// A date of a payment grid (the next payment of a contract in force, the
// end of a cover's running period, the reversion's monthly dates of death)
// within kDateReach of now is now. The grid of a contract in force counts it
// in periods (qnNextGridDate: a date less than kDateReach periods behind
// now is now, and the payments left run from it), and every part of the
// contract follows that one decision: its first payment, the time to each
// later one and what is left of its term.
inline constexpr double kDateReach = kEps;

// The roles of the tolerances in laying out payments on a life's table
// (times in years unless said otherwise):
// - a start less than kDeferralReach after the age (after the first
//   period's end, for an immediate annuity) is no deferral;
inline constexpr double kDeferralReach = kEps;
// - a payment at the end of an ultimate table or less than
//   kUltimateEndReach before it counts as at the end, where nobody is
//   left, and is not laid out;
inline constexpr double kUltimateEndReach = kEps5;
// - a start of the payments (or of the first payment's period) less than
//   kStartEndReach before the end of a table, of either kind, is at the
//   end, where nobody is left: an age and a deferral that add up to the end
//   land a rounding or two from it, and the payment there is worth nothing
//   whatever the deferral's mortality;
inline constexpr double kStartEndReach = kEps5;
// - the payments up to the end of a select table are counted from a span
//   kSelectEndReach longer than the one laid out, so that a span a hair
//   short of a whole number of periods counts the whole;
inline constexpr double kSelectEndReach = kEps;
// - the last payment's place in its year of age (1 to m) counts from its
//   fraction of the year in periods, kPlaceInYearReach (in periods) more,
//   so that a fraction a hair short of k / m is the place k + 1;
inline constexpr double kPlaceInYearReach = kEps5;
// - a detail row's payment year: a due payment less than kDueYearReach
//   before a whole year falls in the year that begins there, an immediate
//   one at a whole year or less than kImmediateYearReach after it in the
//   year that ends there.
inline constexpr double kDueYearReach = kEps;
inline constexpr double kImmediateYearReach = kEps9;

// An age less than kAgeReach short of an age at which payments start or
// stop (a spouse's, in a reversion) counts as reaching it, on the payment
// grid and on the month grid alike: a month age typed to 15 digits
// (66.1666666666667) is that month.
inline constexpr double kAgeReach = 1e-9;
// A span less than kPeriodReach (in payment periods) from a whole number
// of periods is that number: a reversion's StopYears on the payment dates,
// a gap of one period between two payments.
inline constexpr double kPeriodReach = 1e-9;

// A select age less than kSelectAgeReach from the age is the age itself
// (selected now): a date of selection on the valuation date, taken to a
// date of birth and back, or a whole-month age typed to 15 digits, lands a
// rounding or two away from the age.
inline constexpr double kSelectAgeReach = kEps;
// Whether a select age is the age itself by that reach. The worksheet and
// the C exports both decide it here.
constexpr bool SelectAgeIsAge(double age, double selectAge) {
    return selectAge - age < kSelectAgeReach && age - selectAge < kSelectAgeReach;
}
// The select age a calculation uses: -1 stands for the age, and a select age
// within the reach of the age is the age.
constexpr double SelectAgeFor(double age, double selectAge) {
    return selectAge == -1.0 || SelectAgeIsAge(age, selectAge) ? age : selectAge;
}

// An age less than kTableAgeReach from a whole age is that whole age
// wherever a table is read at it (an age, a select age; the year of age a
// rate is read for): a table holds its ages to whole ages (its first age,
// the end of its last year, its select rows, the radix of a select age's
// lives), and a whole age typed to 15 digits, or computed on a sheet, lands
// a rounding or two away from the age it stands for. So such an age is
// neither refused below a table nor found alive a rounding short of its
// end, nor read in the year of age or select row before its own.
inline constexpr double kTableAgeReach = kEps;
// The age a table is read at. The nearest whole number comes without a
// call: adding and taking away 1.5 x 2^52 rounds any number below 2^51 to
// a whole number (a larger one, an infinity or NaN is kept as it is).
constexpr double TableAgeOf(double age) {
    constexpr double kRounder = 6755399441055744.0;
    const double whole = (age + kRounder) - kRounder;
    return age - whole < kTableAgeReach && whole - age < kTableAgeReach ? whole : age;
}
// The whole age a rate for a year of age is read at.
inline double WholeAgeOf(double age) { return std::trunc(TableAgeOf(age)); }

// The doubt on where a time computed from other times lies against a bound
// (a payment's date against the end of a year counted from a cost-of-living
// origin, the end of a term left against a date of the payment grid), per
// year of the times' magnitude: the dates and the years run are a few
// roundings of times of that magnitude (an ulp is 2.2e-16 of it), so 1e-12
// holds thousands of them, and it stays far within the tolerance
// (kAnniversaryReach is 3.2e-9), so that a step written a tolerance before
// a payment date is never in doubt for times below a thousand years. A
// year's count whose bound lies within the doubt of a payment is asked of
// the reading again; a term left within it of whole periods is them.
inline constexpr double kYearDoubt = 1e-12;
static_assert(kYearDoubt * 1000.0 < kAnniversaryReach, "the doubt stays within the tolerance");

// The age and service measures of whole dates and the searches over them.
// A measure is a ratio of whole day (month) counts, exact to a few ulps, so
// its reaches lie far below the payment grid's, whose times are sums of
// fractions of a year; each keeps the value its rule has always had:
// - a measure rounded to whole years or months adds kRoundingHalf (a half
//   and 1e-10) before it truncates, so that an exact half, which the day
//   counts give a rounding either side of, rounds away from zero;
inline constexpr double kRoundingHalf = 0.5000000001;
// - a measure truncated to whole months adds kWholeMonthReach (1e-10 of a
//   month) first, so that a count of months a rounding short of whole is
//   whole;
inline constexpr double kWholeMonthReach = 1e-10;
// - a measure (an age, a service, points) less than kSearchReach (1e-12
//   year) short of a target reaches it: every search reads "reached" so,
//   the forward ones, the points at hire and the date of birth (hire) a
//   duration implies;
inline constexpr double kSearchReach = 1e-12;
// - a duration below kLeastDuration (1e-10 year) implies no start before
//   the date itself.
inline constexpr double kLeastDuration = 1e-10;
// The implied-date search also stops its bracket on an exact hit (a
// residue below 1e-15 of the duration). That is where its halving ends,
// not what a reader compares: the answer is the latest start that reaches
// the duration by kSearchReach, wherever the bracket stopped, so the
// search keeps that number with its other steps.

// The service table's ages are calendar-month ages of whole dates, at least
// 1/372 year apart when the dates differ, or ages typed to a few digits;
// its reaches decide only ages a rounding apart, never a day:
// - an age less than kServiceAgeReach (1e-5 year) short of a switch age (a
//   retirement's, the final age's) or of a birthday has reached it: a
//   year's start age, summed year by year from the valuation age, lands a
//   rounding short of a switch age a whole number of years on;
inline constexpr double kServiceAgeReach = 1e-5;
// - a period that starts less than kDelayEndReach (1e-6 year) before the
//   end of DelayDecrements is not before it. Both ask "is the age reached";
//   they keep the two values the table's rules have always given them,
//   which agree for every age of a date.
inline constexpr double kDelayEndReach = 1e-6;

// Guards counts of payments against a product m * years just short of a
// whole number.
inline constexpr double kCountGuard = 1.0000000000001;

}  // namespace qn::runtime

// What a calculation export answers when it cannot compute a value.
inline constexpr double qnFailureValue = -2147483587.0;
