// The import export: reads any stored item into the rows of a caller's
// detail record, in the import layout. Needs the set-up but no
// administrator: every user may read the library.
#include <cstdint>

#include "core/admin_access.h"
#include "core/import_layout.h"
#include "platform/export.h"
#include "platform/entry/entry.h"
#include "runtime/memory_pool.h"
#include "tables/lookup_mortality.h"
#include "dataservice/setup.h"

#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

// Bytes of row memory behind the header of a record from
// AcquireDetailMemory; 0 for a record whose rows were moved elsewhere, as
// their room is then unknown.
std::size_t RowBytes(const qnDetailRecord* detail) {
    const auto* rowsAtHeaderEnd = reinterpret_cast<const std::uint8_t*>(detail) + sizeof(qnDetailRecord);
    if (reinterpret_cast<const std::uint8_t*>(detail->rows) != rowsAtHeaderEnd) return 0;
    return 8 * static_cast<std::size_t>(qnDetailRowCapacity(detail, 1));
}

// The fetched item stays locked by this thread until it has been copied.
struct HeldItem {
    explicit HeldItem(qnServerData* held) : item(held) {}
    ~HeldItem() {
        if (item) item->unlock();
    }
    HeldItem(const HeldItem&) = delete;
    HeldItem& operator=(const HeldItem&) = delete;
    qnServerData* item;
};

}  // namespace

QN_C_EXPORT(qnImportNamedItem, 0)(const char16_t* Name, qnDetailRecord* Detail) {
    try {
        if (!qn::admin::SetupReady() || !qnDetailRecordOfThisLoad(Detail) || Name == nullptr || Name[0] == 0)
            return 0;
        const std::size_t capacity = RowBytes(Detail);
        if (capacity == 0) return 0;
        HeldItem held(qnGetServerData(Name, false));
        if (held.item == nullptr) return 0;
        auto* out = reinterpret_cast<std::uint8_t*>(Detail->rows);
        return qnLayOutImportedItem(held.item->Body(), held.item->kind, out, capacity) > 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
