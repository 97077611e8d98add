// The shared frame of the calculation exports.
#include "core/exports_conventions.h"

#include <atomic>

#include "dataservice/setup.h"
#include "runtime/name_tables.h"
#include "tables/lookup_mortality.h"
#include "tables/mortality_table.h"
#include "tables/series_prepare.h"

namespace qn::core::detail {

namespace {
std::atomic<TableLookup> g_lookup{nullptr};
}  // namespace

bool SetupReady() { return qnSetupSucceeded(); }

void SetTableLookupForTests(TableLookup lookup) { g_lookup.store(lookup, std::memory_order_release); }

bool TableHandle::Find(const char16_t* text) {
    if (table_ != nullptr) Release();
    if (text == nullptr) return false;
    qnMortalityTable* table = nullptr;
    try {
        const TableLookup lookup = g_lookup.load(std::memory_order_acquire);
        table = lookup != nullptr ? lookup(text) : qnGetMortalityTable(text);
    } catch (...) {
        return false;
    }
    if (table == nullptr) return false;
    table_ = table;
    view_.AssignFrom(*table);
    if (!view_.Valid()) {
        Release();
        return false;
    }
    return true;
}

// Nothing to do without a table: the view is then the empty one already.
void TableHandle::Release() {
    if (table_ == nullptr) return;
    table_->unlock();
    table_ = nullptr;
    view_ = qnSurvivorshipTable();
}

void TableHandle::Unlock() { table_->unlock(); }

bool FindTwo(const char16_t* text1, const char16_t* text2, TableHandle& table1, TableHandle& table2) {
    if (text1 == nullptr || text2 == nullptr) return false;
    bool firstIsOne = true;
    try {
        const qnNameKey key1{qnNameText(text1)};
        const qnNameKey key2{qnNameText(text2)};
        firstIsOne = key1.view() <= key2.view();
    } catch (...) {
        return false;
    }
    if (firstIsOne) {
        if (!table1.Find(text1)) return false;
        if (!table2.Find(text2)) {
            table1.Release();
            return false;
        }
    } else {
        if (!table2.Find(text2)) return false;
        if (!table1.Find(text1)) {
            table2.Release();
            return false;
        }
    }
    return true;
}

// Whatever the preparations write is taken whole: a rate record, and the
// cost-of-living schedule of the most entries with a segment before its
// first time and one split off by its shift.
static_assert(qnMaxInterestSegments >= qnRateRecordMaxSegments);
static_assert(qnMaxColaSegments >= 2412 + 2);

bool ValidInterest(const qnRateSchedule* schedule) {
    return schedule != nullptr && qnRateScheduleLength(schedule, qnMaxInterestSegments) > 0;
}

bool ValidCola(const qnRateSchedule* schedule) {
    return schedule == nullptr || qnRateScheduleLength(schedule, qnMaxColaSegments) > 0;
}

}  // namespace qn::core::detail
