#pragma once
// The one pipeline every annuity and insurance body runs. A body converts
// its option arguments, names its operands by role and hands
// them with its description to RunBody, which refuses unusable argument
// kinds, turns dates of birth, of selection and of payment into ages and
// years, applies the bounds, builds the rate schedules and calls the core
// through the description's thunk.
//
// A new family joins by writing descriptions: which terms it has and from
// which date a term given as a date is counted, its bounds, its deferral
// codes and a thunk that puts CoreArguments in its core function's order.
#include <array>
#include <cstdint>

#include "runtime/rate_schedule.h"
#include "platform/toolkit/xloper.h"
#include "worksheet/annuity/exhibit_kind.h"

struct qnDetailRecord;

namespace qn::worksheet::annuity {

// The term arguments a function may have, by role.
enum TermIndex : std::uint8_t { kToPayment, kDeferred, kCertain, kPaid, kTermCount };

// Where a term given as a serial date is counted from.
enum class TermFrom : std::uint8_t {
    Absent,         // the function has no such term
    Valuation,      // the valuation date
    DeferralEnd,    // the date given as the deferral, else the day the deferral's years are reached
    DeferralEndSearched,  // always the day the (converted) deferral's years are reached
};

// What a term below 0 does.
enum class BelowZero : std::uint8_t { Keep, CountsAsZero, Refused };

struct TermRule {
    TermFrom from = TermFrom::Absent;
    BelowZero belowZero = BelowZero::Keep;
    double highest = 0.0;  // refused above this; 0 for no bound
};

// Requests a body can be asked for.
enum Request : std::int16_t {
    kRequestValue = 0,
    kRequestSingleEquivalentRate = -1,
};

struct BodyDescription {
    ExhibitKind kind;     // what its exhibits show
    std::uint8_t lives;   // 0 certain, 1 or 2 lives
    bool hasFrequency;    // PPY or PayMode (1..366)
    std::array<TermRule, kTermCount> terms;
    // A term date without a valuation date: refused, or (false) read as a
    // number of years that the bounds then judge.
    bool termDatesNeedValuationDate = true;
    // Deferral mortality codes allowed (a range); hasDeferralCode false: none.
    bool hasDeferralCode = false;
    std::int16_t lowestCode = 0, highestCode = 0;
    // Which term, plus eps, is the rate readers' horizon; kTermCount: 300
    // years. A deferral the function has is added (its payments follow it).
    TermIndex horizonTerm = kTermCount;
    // Request -1 with a number rate answers that rate without the core.
    bool flatRateIsSingleEquivalentRate = true;
    // Any value below 0 is #VALUE! (a pure endowment cannot be negative).
    bool negativeValueRefused = false;
    // A years-paid date on or before the valuation date answers 0 at once.
    bool endedTermIsZero = false;
    double (*core)(const struct CoreArguments&);
};

// The operands of one call, by role; null where the function has none.
struct BodyOperands {
    std::array<const CXlOper*, 2> age{};
    std::array<const CXlOper*, 2> selectAge{};
    std::array<const CXlOper*, 2> table{};
    std::array<const CXlOper*, kTermCount> term{};
    std::array<const CXlOper*, 2> continueTo{};
    const CXlOper* frequency = nullptr;
    const CXlOper* interest = nullptr;
    const CXlOper* cola = nullptr;
    const CXlOper* immediate = nullptr;
    const CXlOper* valuationDate = nullptr;
};

// What the thunk hands on, already converted and checked.
struct CoreArguments {
    std::array<double, 2> age{};
    std::array<double, 2> selectAge{-1.0, -1.0};
    std::array<const char16_t*, 2> table{};
    std::array<double, kTermCount> term{};
    std::array<double, 2> continueTo{};
    std::uint16_t frequency = 0;
    std::int32_t deferralCode = 0;
    const qnRateSchedule* interest = nullptr;
    const qnRateSchedule* cola = nullptr;
    bool immediate = false;
    qnDetailRecord* detail = nullptr;
};

// Largest deferral, either way, in years: anything beyond it is no real
// deferral, and keeping it bounded keeps every count derived from it small.
inline constexpr double kLargestDeferral = 1096.0;

// Runs the pipeline and writes the value or the error into `result`; an
// exception (a read outside an array, an unbound core) is the frame's to
// answer, and the exhibit's record is released on the way out.
CXlOper* RunBody(const BodyDescription& description, const BodyOperands& operands, std::int16_t request,
                 std::int16_t deferralCode, CXlOper& result);

}  // namespace qn::worksheet::annuity
