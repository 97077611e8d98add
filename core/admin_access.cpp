#include "core/admin_access.h"

#include "dataservice/client_access.h"
#include "dataservice/setup.h"
#include "tables/pools.h"
#include "tables/store_writes.h"

namespace qn::admin {

namespace {
constexpr std::int16_t kAdministratorRole = 2;
}

bool SetupReady() { return qn_SetupDLL(nullptr) == 1; }

bool IsAdministrator() {
    if (!SetupReady()) return false;
    const qnClientAccess* access = qnClientAccessInstance();
    return access != nullptr && access->userRole == kAdministratorRole;
}

std::u16string CreatorName() {
    const qnClientAccess* access = qnClientAccessInstance();
    return access != nullptr ? access->texts[0] : std::u16string();
}

void ForgetPooledItem(const char16_t* name) {
    if (name == nullptr || name[0] == 0) return;
    // First the write generation: whatever was read of the item before now,
    // by whichever thread, is old from here on, pooled or still being built
    // (tables/store_writes.h).
    qnNoteStoreWrite(name);
    if (qnServerCollection != nullptr) qnServerCollection->removeAndDelete(name);
    qnArrayGroupPoolRemove(name);
    if (qnInterestSeriesPool != nullptr) qnInterestSeriesPool->remove(name);
    // Pooled tables built from the item (expressions, projections, stored
    // expressions) name it only in their text: rebuild them all rather than
    // keep one that still computes with the item as it was. The sweep also
    // moves the pools' generation on, after the write generation, which
    // ends every thread's memory of its recent lookups.
    qnMortalityPoolSweep();
}

void ForgetDeletedItem(const char16_t* name) {
    if (name == nullptr || name[0] == 0) return;
    if (qnClientAccess* access = qnClientAccessInstance()) access->RemoveDirectoryEntry(name);
    ForgetPooledItem(name);
}

}  // namespace qn::admin
