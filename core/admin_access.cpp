#include "core/admin_access.h"

#include "dataservice/client_access.h"
#include "dataservice/setup.h"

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

void RemoveDeletedItem(const char16_t* name) {
    if (name == nullptr || name[0] == 0) return;
    if (qnClientAccess* access = qnClientAccessInstance()) access->RemoveDirectoryEntry(name);
}

}  // namespace qn::admin
