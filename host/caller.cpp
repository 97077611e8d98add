#include "host/caller.h"

namespace qn::host::detail {

CallerCells& ThisThreadCaller() {
    thread_local CallerCells caller;
    return caller;
}

}  // namespace qn::host::detail
