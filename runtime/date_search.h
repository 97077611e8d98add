#pragma once
// Inverse date searches: the date on which an age, a service, both, or a
// points total (age plus service) is reached, and the start date implied by
// a duration on a given date. None of these has a closed form for every
// method, so each one brackets the answer and halves the bracket,
// evaluating the age and service dispatcher at each trial date.
#include <cstdint>

// Result of a forward search that finds no date: the bracket did not close
// within its halvings, a method code is not one of its kind, or the target
// is not a finite number of years.
inline constexpr std::int32_t qnDateSearchFailed = -1;

// 1 January 2500: the searches' "never". A plan's placeholder target (9999
// years, "not this way") is reached, if at all, thousands of years on; a
// target first reached after this date counts as never reached.
inline constexpr std::int32_t qnNeverReachedDate = 219148;

// A search's answer as the functions that answer "never" read it: the date
// when it is one (qnIsDate) on or before 1 January 2500, else
// qnDateSearchFailed. Applied to the later of two dates (age and service)
// or the earlier of two sides (age and service, or points), it gives what
// applying it to each side first gives: a side reached only after 2500
// counts as never reached on every side.
constexpr std::int32_t qnReachedInTime(std::int32_t found) {
    return found >= 1 && found <= qnNeverReachedDate ? found : qnDateSearchFailed;
}

// First date at which the age (service) by the method reaches the target
// (to within 1e-12 year), or -1. A target that is only reached after
// 31 December 9999 gives -1 as well. The answer is never before the birth
// (hire): a target of 0 or less is reached on that date itself.
std::int32_t qnDateOfAge(std::int32_t birth, std::int32_t ageMethod, double targetAge);
std::int32_t qnDateOfService(std::int32_t hire, std::int32_t serviceMethod, double targetService);

// The date a number of years from `from` ends, counted by the service
// method: for 0 years or more as qnDateOfService; fewer than 0 count back
// from `from` (a deferral that ended in the past) to the first date whose
// service to `from`, read backwards, reaches them.
std::int32_t qnDateOfSignedService(std::int32_t from, std::int32_t serviceMethod, double years);

// The later of qnDateOfAge and qnDateOfService, or -1 when either fails.
std::int32_t qnDateOfAgeService(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                std::int32_t serviceMethod, double targetAge, double targetService);

// First date, on or after the hire date, at which age plus service reaches
// the points (to within 1e-12), or -1 when no date up to 31 December 9999
// does; the hire date itself when the age at hire already reaches them.
std::int32_t qnDateOfPoints(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                            std::int32_t serviceMethod, double targetPoints);

// The earlier of qnDateOfAgeService and qnDateOfPoints; when one of them
// finds no date, the other's; -1 when neither does (or a target is NaN).
std::int32_t qnDateOfAgeServicePoints(std::int32_t birth, std::int32_t hire, std::int32_t ageMethod,
                                      std::int32_t serviceMethod, double targetAge, double targetService,
                                      double targetPoints);

// The start date (of birth with isAge, of hire without) a duration implies
// on asOf, for every caller (the worksheet's implied dates, a numeric age
// with a date of selection, a service table's numeric age): the latest date
// from which the duration is reached by asOf (to within 1e-12 year, as the
// forward searches read "reached"), so that the day after reaches it only
// after asOf. Where a date gives the duration exactly that is the latest
// such date; where none does, the duration from the answer lies a little
// above the target, never below it. A duration below 1e-10 (or NaN) gives
// asOf; a result below 1 means the start lies before 1 January 1900; a
// method code that is not one of its kind, or a duration beyond any
// calendar, gives -1.
std::int32_t qnDateOfDuration(std::int32_t asOf, std::int32_t method, double duration, bool isAge);
