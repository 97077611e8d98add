#include "worksheet/life/eligibility_windows.h"

#include <algorithm>

namespace qn::worksheet::life {
namespace {

bool Overlaps(const EligibilityWindow& i, const EligibilityWindow& j) {
    return (j.start <= i.start && i.start <= j.end) || (i.start < j.start && j.start <= i.end);
}

std::vector<EligibilityWindow> MergeOverlapping(std::vector<EligibilityWindow> windows) {
    std::vector<bool> absorbed(windows.size(), false);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (absorbed[i] || windows[i].start <= 0) continue;
        for (std::size_t j = i + 1; j < windows.size(); ++j) {
            if (absorbed[j] || windows[j].start <= 0 || !Overlaps(windows[i], windows[j])) continue;
            windows[i] = {std::min(windows[i].start, windows[j].start), std::max(windows[i].end, windows[j].end)};
            absorbed[j] = true;
        }
    }
    std::vector<EligibilityWindow> kept;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (!absorbed[i]) kept.push_back(windows[i]);
    return kept;
}

}  // namespace

std::vector<EligibilityWindow> CombineEligibilityWindows(const std::vector<EligibilityWindow>& windows) {
    if (windows.empty()) return {{kNeverDate, kNeverDate}};
    const bool allOpen =
        std::all_of(windows.begin(), windows.end(), [](const EligibilityWindow& w) { return w.end == kNeverDate; });
    if (allOpen) {
        const auto earliest = std::min_element(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
            return a.start < b.start;
        });
        return {{earliest->start, kNeverDate}};
    }
    if (windows.size() == 1) return windows;
    return MergeOverlapping(windows);
}

}  // namespace qn::worksheet::life
