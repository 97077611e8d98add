#pragma once
// Exhibits of an annuity or insurance function (Request other than 0): the
// dispatcher a body hands its filled detail record to, and the renderers.
#include <array>
#include <cstdint>
#include <span>

#include "core/detail_layouts.h"
#include "platform/toolkit/xloper.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"
#include "worksheet/annuity/exhibit_kind.h"

namespace qn::worksheet::annuity {

// Title of a detail exhibit: "ax (By Year)" for kind 4, Request 2; the
// empty text for any Request outside 1..3 or kind outside 0..40.
const char16_t* qnDetailExhibitTitle(std::int32_t kind, std::int16_t request);

// Takes the record (null: #VALUE!) and writes the Request's exhibit into
// `result`. Null when the result was written, else the error value the
// entry moves into the result. The record is released exactly once, on
// every path, exceptions included. `frequency` is the call's payments or
// periods of cover a year (0 when the function has none): an insurance
// record of one row has no second row to show its period's length.
CXlOper* qnShowDetailExhibit(std::int32_t kind, std::int16_t request, qnDetailRecord* detail, double value,
                             CXlOper& result, const qnRateSchedule* interest, std::int32_t frequency = 0);

// A share of a row's payment and the survival that goes with it (the
// product of one or two columns; -1 for none).
struct PaymentShare {
    int payment, survival, survival2 = -1;
};

// Where a life or insurance record keeps what its exhibits show. The
// expected payment of a row is the sum over its shares of payment x
// survival; its scheduled payment (amount of insurance) the sum of the
// shares' payments.
struct LifeColumns {
    int time;
    int lives;                // 1 or 2: the age columns the summaries show
    std::array<int, 2> age;
    int shareCount;
    std::array<PaymentShare, 3> shares;
    int presentValue;
    // Rows are periods of cover valued at their end: the period of a row is
    // the one its time ends, the ages are those at time 0 plus the period,
    // and the summary shows the average amount of insurance.
    bool insurance;
    // The record of a life beyond its table (one row, timing flag clear)
    // holds the time the cover starts rather than the end of its period.
    bool zeroRowAtStart = false;
    // Request 1 shows the layout's columns, one under each of these
    // headings, however many more the record carries: the last-survivor
    // insurance record's columns that nobody writes, the discount column of
    // the one-row record of a life beyond its table.
    const char16_t* const* paymentHeaders;
    int paymentHeaderCount;
    std::array<const char16_t*, 7> summaryHeaders;  // lives + 5 of them (Requests 2 and 3)
};
extern const LifeColumns kSingleLifeColumns;
extern const LifeColumns kJointLifeColumns;
extern const LifeColumns kJointSurvivorColumns;
extern const LifeColumns kLifeInsuranceColumns;
extern const LifeColumns kJointLifeInsuranceColumns;
extern const LifeColumns kLastSurvivorInsuranceColumns;

// The layout a kind's exhibits are drawn with; null for the certain
// annuities (kinds 0..2), which have their own renderer.
const LifeColumns* qnLifeColumnsOfKind(std::int32_t kind);
// The column headings of the certain annuities' exhibits: per payment
// (Request 1) and per year or quarter (Requests 2 and 3).
struct CertainHeadings {
    std::span<const char16_t* const> payment, summary;
};
CertainHeadings qnCertainExhibitHeadings();

// Renderers: they read the record (kept by the dispatcher) and write the
// result; callerRows/callerColumns are 0 when not called from cells. The
// insurance renderers also take the call's PayMode (0 when unknown).
void qnLifeExhibit(const LifeColumns& columns, const char16_t* title, int callerRows, int callerColumns,
                   std::int16_t request, qnDetailRecord* detail, double value, CXlOper& result,
                   const qnRateSchedule* interest, int payMode = 0);
void qnLifeAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                          qnDetailRecord* detail, double value, CXlOper& result, const qnRateSchedule* interest);
void qnCertainAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                             qnDetailRecord* detail, double value, CXlOper& result, const qnRateSchedule* interest);
void qnJointLifeAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                               qnDetailRecord* detail, double value, CXlOper& result,
                               const qnRateSchedule* interest);
void qnJointSurvivorAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                                   qnDetailRecord* detail, double value, CXlOper& result,
                                   const qnRateSchedule* interest);
void qnLifeInsuranceExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                            qnDetailRecord* detail, double value, CXlOper& result, const qnRateSchedule* interest,
                            int payMode);
void qnJointLifeInsuranceExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                                 qnDetailRecord* detail, double value, CXlOper& result,
                                 const qnRateSchedule* interest, int payMode);
void qnLastSurvivorInsuranceExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                                    qnDetailRecord* detail, double value, CXlOper& result,
                                    const qnRateSchedule* interest, int payMode);

}  // namespace qn::worksheet::annuity
