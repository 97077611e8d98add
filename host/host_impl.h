#pragma once
// The state behind one Host, shared by the host's files: the loaded add-in,
// its registrations, the sheet and what the add-in asked of Excel.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/addin_entries.h"
#include "host/host.h"
#include "host/registry.h"
#include "host/workbook.h"

namespace qn::host {

struct Host::Impl {
    mutable std::mutex mutex;  // state below
    void* handle = nullptr;
    std::string path;
    detail::AddInEntries e;
    int excelVersion = 16;
    bool alertAnswer = true;
    bool opened = false;
    detail::Registry registry;
    std::map<std::pair<int, int>, Value> cells;
    std::map<std::pair<int, int>, std::u16string> notes;
    std::vector<Alert> alerts;
    std::vector<OnTimeEntry> onTime;
    Workbook workbook;
    std::mutex mainOnly;  // calls of functions that are not thread-safe
    std::thread::id mainThread;
    std::atomic<std::uint64_t> autoFrees{0};

    // A reference as the value(s) it covers; other values as they are. The
    // caller holds `mutex`.
    Value ResolveRef(const Value& ref) const;
    // The same, taking the lock.
    Value ResolveRefLocked(const Value& ref) const;
};

}  // namespace qn::host
