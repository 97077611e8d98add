#pragma once
// Exhibits of an annuity or insurance function (Request other than 0): the
// dispatcher a body hands its filled detail record to, and the renderers.
#include <array>
#include <cstdint>

#include "platform/toolkit/xloper.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"

namespace qn::worksheet::annuity {

inline constexpr int kExhibitKinds = 41;

// Title of a detail exhibit: "ax (By Year)" for kind 4, Request 2; the
// empty text for any Request outside 1..3 or kind outside 0..40.
const char16_t* qnDetailExhibitTitle(std::int32_t kind, std::int16_t request);

// Takes the record (null: #VALUE!) and writes the Request's exhibit into
// `result`. Null when the result was written, else the error value the
// entry moves into the result. The record is released exactly once, on
// every path, exceptions included.
CXlOper* qnShowDetailExhibit(std::int32_t kind, std::int16_t request, qnDetailRecord* detail, double value,
                             CXlOper& result, const qnRateSchedule* interest);

// Where a life or insurance record keeps what its exhibits show. The
// expected payment of a row is payment x survival.
struct LifeColumns {
    int time, age, payment, survival, presentValue;
    const char16_t* const* paymentHeaders;  // one per record column (Request 1)
    int paymentHeaderCount;
    std::array<const char16_t*, 6> summaryHeaders;  // Requests 2 and 3
};
extern const LifeColumns kSingleLifeColumns;

// Renderers: they read the record (kept by the dispatcher) and write the
// result; callerRows/callerColumns are 0 when not called from cells.
void qnLifeExhibit(const LifeColumns& columns, const char16_t* title, int callerRows, int callerColumns,
                   std::int16_t request, qnDetailRecord* detail, double value, CXlOper& result,
                   const qnRateSchedule* interest);
void qnLifeAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                          qnDetailRecord* detail, double value, CXlOper& result, const qnRateSchedule* interest);
void qnCertainAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                             qnDetailRecord* detail, double value, CXlOper& result, const qnRateSchedule* interest);

}  // namespace qn::worksheet::annuity
