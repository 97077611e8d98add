// Exhibits of the joint-life and the last-survivor (joint and survivor)
// annuities: the life renderer over their record layouts.
#include "worksheet/annuity/detail_exhibit.h"

namespace qn::worksheet::annuity {
namespace {

const char16_t* const kJointLifePaymentHeaders[] = {
    u"Time", u"Age1", u"Age2", u"Payment", u"Mortality Discount Life 1", u"Mortality Discount Life 2",
    u"Interest Discount", u"Payment Value"};

const char16_t* const kJointSurvivorPaymentHeaders[] = {u"Time",
                                                        u"Age1",
                                                        u"Age2",
                                                        u"Life1 Payment",
                                                        u"Life2 Payment",
                                                        u"Joint Life Payment",
                                                        u"Mortality Discount on Life 1 Payments",
                                                        u"Mortality Discount on Life 2 Payments",
                                                        u"Mortality Discount on Joint Life Payments",
                                                        u"Interest Discount",
                                                        u"Payment Value"};

constexpr std::array<const char16_t*, 7> kTwoLifeSummaryHeaders{
    u"Year", u"Beginning Age1", u"Beginning Age2", u"Weighted Time of Expected Payments", u"Scheduled Payments",
    u"Expected Payments", u"Expected Present Value"};

}  // namespace

// The payment is due while both live: both survival factors apply.
const LifeColumns kJointLifeColumns{.time = 0,
                                    .lives = 2,
                                    .age = {1, 2},
                                    .shareCount = 1,
                                    .shares = {{{3, 4, 5}}},
                                    .presentValue = 7,
                                    .insurance = false,
                                    .shownColumns = 0,
                                    .paymentHeaders = kJointLifePaymentHeaders,
                                    .paymentHeaderCount = 8,
                                    .summaryHeaders = kTwoLifeSummaryHeaders};

// Three shares: to life 1, to life 2, and while both live, each with its
// own survival factor.
const LifeColumns kJointSurvivorColumns{.time = 0,
                                        .lives = 2,
                                        .age = {1, 2},
                                        .shareCount = 3,
                                        .shares = {{{3, 6}, {4, 7}, {5, 8}}},
                                        .presentValue = 10,
                                        .insurance = false,
                                        .shownColumns = 0,
                                        .paymentHeaders = kJointSurvivorPaymentHeaders,
                                        .paymentHeaderCount = 11,
                                        .summaryHeaders = kTwoLifeSummaryHeaders};

void qnJointLifeAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                               qnDetailRecord* detail, double value, CXlOper& result,
                               const qnRateSchedule* interest) {
    qnLifeExhibit(kJointLifeColumns, title, callerRows, callerColumns, request, detail, value, result, interest);
}

void qnJointSurvivorAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                                   qnDetailRecord* detail, double value, CXlOper& result,
                                   const qnRateSchedule* interest) {
    qnLifeExhibit(kJointSurvivorColumns, title, callerRows, callerColumns, request, detail, value, result,
                  interest);
}

}  // namespace qn::worksheet::annuity
