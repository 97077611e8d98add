#include "core/admin_access.h"

#include "dataservice/client_access.h"
#include "dataservice/setup.h"
#include "tables/pools.h"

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
    if (qnServerCollection != nullptr) qnServerCollection->removeAndDelete(name);
    qnArrayGroupPoolRemove(name);
    if (qnInterestSeriesPool != nullptr) qnInterestSeriesPool->remove(name);
    // Pooled tables built from the item (expressions, projections, stored
    // expressions) name it only in their text: rebuild them all rather than
    // keep one that still computes with the item as it was.
    qnMortalityPoolSweep();
}

void ForgetDeletedItem(const char16_t* name) {
    if (name == nullptr || name[0] == 0) return;
    if (qnClientAccess* access = qnClientAccessInstance()) access->RemoveDirectoryEntry(name);
    ForgetPooledItem(name);
}

}  // namespace qn::admin
