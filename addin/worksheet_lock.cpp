#include "addin/worksheet_lock.h"

namespace qn::addin {

std::recursive_mutex& qnWorksheetLock() noexcept {
    // Deliberately never destroyed: an entry called while the library's
    // static objects are being torn down still finds its lock.
    static std::recursive_mutex* const lock = new std::recursive_mutex;
    return *lock;
}

}  // namespace qn::addin
