#pragma once
// The functions the add-in registered, with their ids and their procedures
// in the loaded library. The host guards a registry with its own lock.
#include <ffi.h>

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/type_text.h"

namespace qn::host::detail {

struct Entry {
    Registration reg;
    void* fn = nullptr;
    Signature sig;
    // The call interface, prepared on the first call that has the memory
    // for it (under the lock).
    std::mutex prepareLock;
    bool prepared = false;
    bool ready = false;
    ffi_cif cif;
    std::vector<ffi_type*> types;
};

class Registry {
public:
    // Gives the entry the next id and adds it; a name registered again
    // replaces the earlier registration. Returns the id.
    double Add(std::shared_ptr<Entry> entry);
    bool RemoveId(double id);
    bool RemoveName(std::u16string_view functionText);
    std::shared_ptr<Entry> Find(std::u16string_view functionText) const;
    std::vector<Registration> All() const;
    void Clear();

private:
    double nextId_ = 1001;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace qn::host::detail
