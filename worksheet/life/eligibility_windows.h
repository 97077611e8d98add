#pragma once
// The windows of dates in which eligibility conditions are met, and how the
// windows of several conditions are combined into the list the worksheet
// shows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/date_search.h"

namespace qn::worksheet::life {

// 1 January 2500, the searches' "never": a condition never met, and the end
// of an open window.
inline constexpr std::int32_t kNeverDate = qnNeverReachedDate;
// At most this many windows are kept for one call.
inline constexpr std::size_t kMaxEligibilityWindows = 64;

struct EligibilityWindow {
    std::int32_t start;
    std::int32_t end;  // kNeverDate when open
    bool operator==(const EligibilityWindow&) const = default;
};

// The list of windows as shown, from the windows in the order their
// conditions were read:
//  - none: one window (never, never);
//  - all open: one window from the earliest start, open;
//  - otherwise overlapping windows merged in one forward pass (each window
//    absorbs every later one that overlaps its bounds as they grow; windows
//    that only touch stay apart; a window without a positive start takes no
//    part), the survivors in stored order.
std::vector<EligibilityWindow> CombineEligibilityWindows(const std::vector<EligibilityWindow>& windows);

}  // namespace qn::worksheet::life
