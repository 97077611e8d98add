// Exhibits of the insurance functions: each record row is one period of
// cover whose death benefit is valued at the period's end.
#include "worksheet/annuity/detail_exhibit.h"

namespace qn::worksheet::annuity {
namespace {

const char16_t* const kLifeInsurancePaymentHeaders[] = {u"Time at End of Period", u"Beginning Age of Insured",
                                                        u"Amount of Insurance",   u"Mortality Charge",
                                                        u"Interest Discount",     u"Death Benefit Value"};

const char16_t* const kJointLifeInsurancePaymentHeaders[] = {
    u"Time at End of Period",       u"Beginning Age of Insured 1", u"Beginning Age of Insured 2",
    u"Amount of Insurance",         u"Joint Life Mortality Charge", u"Interest Discount",
    u"Death Benefit Value"};

const char16_t* const kLastSurvivorInsurancePaymentHeaders[] = {
    u"Time at End of Period",          u"Beginning Age of Insured 1",   u"Beginning Age of Insured 2",
    u"Amount of Insurance",            u"Last Survivor Mortality Charge", u"Interest Discount",
    u"Death Benefit Value"};

constexpr std::array<const char16_t*, 7> kTwoLifeInsuranceSummaryHeaders{
    u"Year",
    u"Beginning Age of Insured 1",
    u"Beginning Age of Insured 2",
    u"Weighted Time of Insurance Payments",
    u"Average Insurance",
    u"Expected Death Benefits",
    u"Expected Present Value of Insurance Coverage"};

// The two-life layouts differ only in what their mortality charge is; the
// last-survivor record's columns beyond the seventh are never written, so
// no exhibit shows them.
constexpr LifeColumns TwoLifeInsurance(const char16_t* const* paymentHeaders) {
    return LifeColumns{.time = 0,
                       .lives = 2,
                       .age = {1, 2},
                       .shareCount = 1,
                       .shares = {{{3, 4}}},
                       .presentValue = 6,
                       .insurance = true,
                       .shownColumns = 7,
                       .paymentHeaders = paymentHeaders,
                       .paymentHeaderCount = 7,
                       .summaryHeaders = kTwoLifeInsuranceSummaryHeaders};
}

}  // namespace

// Expected benefit: amount x probability of death in the period.
const LifeColumns kLifeInsuranceColumns{
    .time = 0,
    .lives = 1,
    .age = {1, -1},
    .shareCount = 1,
    .shares = {{{2, 3}}},
    .presentValue = 5,
    .insurance = true,
    .zeroRowAtStart = true,
    .shownColumns = 6,
    .paymentHeaders = kLifeInsurancePaymentHeaders,
    .paymentHeaderCount = 6,
    .summaryHeaders = {u"Year", u"Beginning Age of Insured", u"Weighted Time of Insurance Payments",
                       u"Average Insurance", u"Expected Death Benefits",
                       u"Expected Present Value of Insurance Coverage"}};
const LifeColumns kJointLifeInsuranceColumns = TwoLifeInsurance(kJointLifeInsurancePaymentHeaders);
const LifeColumns kLastSurvivorInsuranceColumns = TwoLifeInsurance(kLastSurvivorInsurancePaymentHeaders);

void qnLifeInsuranceExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                            qnDetailRecord* detail, double value, CXlOper& result, const qnRateSchedule* interest,
                            int payMode) {
    qnLifeExhibit(kLifeInsuranceColumns, title, callerRows, callerColumns, request, detail, value, result,
                  interest, payMode);
}

void qnJointLifeInsuranceExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                                 qnDetailRecord* detail, double value, CXlOper& result,
                                 const qnRateSchedule* interest, int payMode) {
    qnLifeExhibit(kJointLifeInsuranceColumns, title, callerRows, callerColumns, request, detail, value, result,
                  interest, payMode);
}

void qnLastSurvivorInsuranceExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                                    qnDetailRecord* detail, double value, CXlOper& result,
                                    const qnRateSchedule* interest, int payMode) {
    qnLifeExhibit(kLastSurvivorInsuranceColumns, title, callerRows, callerColumns, request, detail, value, result,
                  interest, payMode);
}

}  // namespace qn::worksheet::annuity
