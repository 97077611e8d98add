// The shared frame of the calculation exports.
#include "core/exports_conventions.h"

#include <atomic>

#include "dataservice/setup.h"
#include "runtime/text.h"
#include "tables/lookup_mortality.h"
#include "tables/mortality_table.h"
#include "tables/series_prepare.h"

namespace qn::core::detail {

namespace {
std::atomic<TableLookup> g_lookup{nullptr};
}  // namespace

bool SetupReady() { return qnSetupSucceeded(); }

void SetTableLookupForTests(TableLookup lookup) { g_lookup.store(lookup, std::memory_order_release); }

// The lookup's hot path: kept in the callers' frames.
[[gnu::always_inline]] inline bool TableHandle::Hold(qnMortalityTable* table) {
    if (table == nullptr) return false;
    table_ = table;
    view_.AssignFrom(*table);
    if (!view_.Valid()) {
        Release();
        return false;
    }
    return true;
}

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
    return Hold(table);
}

bool TableHandle::Own(std::unique_ptr<qnMortalityTable> table) {
    Release();
    if (table == nullptr) return false;
    table->lock();
    owned_ = std::move(table);
    return Hold(owned_.get());
}

// Nothing to do without a table: the view is then the empty one already.
void TableHandle::Release() {
    if (table_ == nullptr) return;
    table_->unlock();
    owned_.reset();
    table_ = nullptr;
    view_ = qnSurvivorshipTable();
}

namespace {

// Both texts looked up, in the order of their normalised names.
bool FindInNameOrder(const char16_t* text1, const char16_t* text2, TableHandle& table1, TableHandle& table2) {
    const bool firstIsOne = text1 == text2 || qnCompareNormalizedNames(text1, text2) <= 0;
    TableHandle& first = firstIsOne ? table1 : table2;
    TableHandle& second = firstIsOne ? table2 : table1;
    if (!first.Find(firstIsOne ? text1 : text2)) return false;
    if (second.Find(firstIsOne ? text2 : text1)) return true;
    first.Release();
    return false;
}

bool ReadAsOne(const TableHandle& table1, const TableHandle& table2) {
    return table1.Table() == table2.Table() || table1.Table()->Version().ReadAsOne(table2.Table()->Version());
}

// Both tables built from one reading, for this call alone.
bool BuildBoth(const char16_t* text1, const char16_t* text2, TableHandle& table1, TableHandle& table2) {
    std::unique_ptr<qnMortalityTable> built1, built2;
    try {
        if (!qnBuildMortalityTables(text1, text2, built1, built2)) return false;
    } catch (...) {
        return false;
    }
    if (table1.Own(std::move(built1)) && table2.Own(std::move(built2))) return true;
    table1.Release();
    return false;
}

}  // namespace

bool FindTwo(const char16_t* text1, const char16_t* text2, TableHandle& table1, TableHandle& table2) {
    if (text1 == nullptr || text2 == nullptr) return false;
    if (!FindInNameOrder(text1, text2, table1, table2)) return false;
    if (ReadAsOne(table1, table2)) return true;
    table1.Release();
    table2.Release();
    return BuildBoth(text1, text2, table1, table2);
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
