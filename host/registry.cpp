#include "host/registry.h"

#include <algorithm>

#include "host/value_text.h"

namespace qn::host::detail {

double Registry::Add(std::shared_ptr<Entry> entry) {
    entry->reg.id = nextId_++;
    if (!entry->reg.functionText.empty()) RemoveName(entry->reg.functionText);
    entries_.push_back(std::move(entry));
    return entries_.back()->reg.id;
}

bool Registry::RemoveId(double id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->reg.id == id; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

bool Registry::RemoveName(std::u16string_view functionText) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [functionText](const auto& e) { return SameName(e->reg.functionText, functionText); });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

std::shared_ptr<Entry> Registry::Find(std::u16string_view functionText) const {
    for (const auto& e : entries_)
        if (SameName(e->reg.functionText, functionText)) return e;
    return nullptr;
}

std::vector<Registration> Registry::All() const {
    std::vector<Registration> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e->reg);
    return out;
}

void Registry::Clear() { entries_.clear(); }

}  // namespace qn::host::detail
