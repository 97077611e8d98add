// Exhibits of the joint-life and the last-survivor (joint and survivor)
// annuities: the life renderer over their record layouts.
#include <iterator>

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
namespace joint_life = qn::core::layout::joint_life;
static_assert(std::size(kJointLifePaymentHeaders) == joint_life::kColumns);
const LifeColumns kJointLifeColumns{.time = joint_life::kTime,
                                    .lives = 2,
                                    .age = {joint_life::kAge1, joint_life::kAge2},
                                    .shareCount = 1,
                                    .shares = {{{joint_life::kPayment, joint_life::kSurvival1,
                                                 joint_life::kSurvival2}}},
                                    .presentValue = joint_life::kPaymentValue,
                                    .insurance = false,
                                    .paymentHeaders = kJointLifePaymentHeaders,
                                    .paymentHeaderCount = joint_life::kColumns,
                                    .summaryHeaders = kTwoLifeSummaryHeaders};

// Three shares: to life 1, to life 2, and while both live, each with its
// own survival factor.
namespace joint_survivor = qn::core::layout::joint_survivor;
static_assert(std::size(kJointSurvivorPaymentHeaders) == joint_survivor::kColumns);
const LifeColumns kJointSurvivorColumns{.time = joint_survivor::kTime,
                                        .lives = 2,
                                        .age = {joint_survivor::kAge1, joint_survivor::kAge2},
                                        .shareCount = 3,
                                        .shares = {{{joint_survivor::kLife1Payment, joint_survivor::kLife1Survival},
                                                    {joint_survivor::kLife2Payment, joint_survivor::kLife2Survival},
                                                    {joint_survivor::kJointPayment, joint_survivor::kJointSurvival}}},
                                        .presentValue = joint_survivor::kPaymentValue,
                                        .insurance = false,
                                        .paymentHeaders = kJointSurvivorPaymentHeaders,
                                        .paymentHeaderCount = joint_survivor::kColumns,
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
