#pragma once
// What every calculation export shares: the set-up gate, table handles that
// are released on every path, the look-up of two tables without a lock-order
// cycle, the checks of caller arguments and schedules, walker set-up and the
// flat-rate schedules.
#include <cmath>
#include <cstdint>
#include <memory>

#include "runtime/calc_constants.h"
#include "runtime/rate_schedule.h"
#include "core/survivorship.h"
#include "runtime/memory_pool.h"
#include "tables/mortality_table.h"

namespace qn::core::detail {

// True once the one-time set-up has run to its end. Before it has run the
// pools do not exist, so a calculation that looks a table up must not start.
bool SetupReady();

// A mortality table found by name, held locked by the calling thread until
// the handle goes out of scope; or one built for the handle alone, deleted
// with it.
class TableHandle {
public:
    TableHandle() = default;
    // Only the lock is given back (a table of the handle's own goes with
    // it): the view dies with the handle.
    ~TableHandle() {
        if (table_ != nullptr) table_->unlock();
    }
    TableHandle(const TableHandle&) = delete;
    TableHandle& operator=(const TableHandle&) = delete;

    // Looks the text up; false (nothing held) when there is no such table or
    // the store failed. Anything the store throws is absorbed here.
    bool Find(const char16_t* text);
    // Takes a table built for this handle, held as a found one is; false
    // (nothing held) when it gives no valid view.
    bool Own(std::unique_ptr<qnMortalityTable> table);
    void Release();
    const qnSurvivorshipTable& View() const { return view_; }
    qnMortalityTable* Table() const { return table_; }

private:
    bool Hold(qnMortalityTable* table);

    // The view is the empty one whenever no table is held.
    qnMortalityTable* table_ = nullptr;
    std::unique_ptr<qnMortalityTable> owned_;
    qnSurvivorshipTable view_;
};

// Looks up the tables of two lives, as one reading of the store: when the
// two pooled tables found show two versions of a stored name both rest on
// (a write of it landed between the lookups, or is under way), both are
// built again from one reading, for this call alone. The lookups take the
// tables in the order of their normalised names, whichever life they belong
// to; no lookup waits for a table another holds, so two callers that name
// the same two tables the other way round cannot wait on each other.
bool FindTwo(const char16_t* text1, const char16_t* text2, TableHandle& table1, TableHandle& table2);

// The look-up itself, replaceable by tests (null restores the store's).
using TableLookup = qnMortalityTable* (*)(const char16_t* text);
void SetTableLookupForTests(TableLookup lookup);

// A schedule from a caller: non-null, ending with its terminal segment
// within the engine's bound and free of NaN.
bool ValidInterest(const qnRateSchedule* schedule);
// A cost-of-living schedule from a caller (null means no increase).
bool ValidCola(const qnRateSchedule* schedule);

// A detail record a calculation may fill: none, or one of this load
// (qnDetailRecordOfThisLoad). Every export that takes a record asks this
// before it reads the record; a refused record gets the failure value and
// nothing written.
inline bool DetailAccepted(const qnDetailRecord* detail) {
    return detail == nullptr || qnDetailRecordOfThisLoad(detail);
}

inline bool ValidFrequency(std::int32_t m) { return m >= 1 && m <= 366; }
inline bool ValidMode(std::int32_t mode) { return mode >= -2 && mode <= 1; }

// The two schedules of the flat-rate flavour. The cost-of-living array has
// room for three segments, zero after the ones written.
struct FlatRates {
    qnRateSchedule interest[1];
    qnRateSchedule cola[3];
    bool ok;
    // Only the segments the builder may leave unwritten are cleared: a fill
    // of all four is a block store whose start-up shows on every call.
    FlatRates(double interestRate, double colaRate) {
        cola[1] = cola[2] = qnRateSchedule{0.0, 0.0, 0.0, 0.0};
        ok = qnInitRateSegments(interestRate, colaRate, interest, cola);
    }
};

// The caller's arguments that every table form checks first.
template <class Args>
bool ArgumentsValid(const Args& a) {
    return ValidFrequency(a.m) && ValidMode(a.mode) && ValidInterest(a.interest) && ValidCola(a.cola);
}

// Sets a walker on a schedule; deferred forms start it with the deferral
// mode's lead factor.
inline void Walk(qnSurvivorship& walker, const qnPaymentSchedule& schedule, const qnSurvivorshipTable& view,
                 bool deferred, std::int32_t mode) {
    if (deferred) {
        walker.InitDeferred(schedule, view, mode);
    } else {
        walker.Fill(schedule, view);
    }
}

// Runs an export body; whatever escapes it becomes the failure value, the
// table handles of the body having been released by their destructors. A
// result that is not a finite number (rates compounded past the range of a
// double) is no value either.
template <class Body>
double Guarded(Body&& body) noexcept {
    try {
        const double value = body();
        return std::isfinite(value) ? value : qnFailureValue;
    } catch (...) {
        return qnFailureValue;
    }
}

}  // namespace qn::core::detail
