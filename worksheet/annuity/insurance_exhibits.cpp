// Exhibits of the insurance functions: each record row is one period of
// cover whose death benefit is valued at the period's end.
#include <iterator>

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

static_assert(std::size(kJointLifeInsurancePaymentHeaders) == qn::core::layout::two_life_insurance::kColumns &&
              std::size(kLastSurvivorInsurancePaymentHeaders) == qn::core::layout::two_life_insurance::kColumns);

// The two-life layouts differ only in what their mortality charge is; the
// last-survivor record's columns beyond the seventh are never written, so
// no exhibit shows them.
constexpr LifeColumns TwoLifeInsurance(const char16_t* const* paymentHeaders) {
    using namespace qn::core::layout::two_life_insurance;
    return LifeColumns{.time = kTimeAtEnd,
                       .lives = 2,
                       .age = {kAge1, kAge2},
                       .shareCount = 1,
                       .shares = {{{kAmount, kMortalityCharge}}},
                       .presentValue = kBenefitValue,
                       .insurance = true,
                       .paymentHeaders = paymentHeaders,
                       .paymentHeaderCount = kColumns,
                       .summaryHeaders = kTwoLifeInsuranceSummaryHeaders};
}

}  // namespace

// Expected benefit: amount x probability of death in the period.
namespace life_insurance = qn::core::layout::life_insurance;
static_assert(std::size(kLifeInsurancePaymentHeaders) == life_insurance::kColumns);
const LifeColumns kLifeInsuranceColumns{
    .time = life_insurance::kTimeAtEnd,
    .lives = 1,
    .age = {life_insurance::kAge, -1},
    .shareCount = 1,
    .shares = {{{life_insurance::kAmount, life_insurance::kMortalityCharge}}},
    .presentValue = life_insurance::kBenefitValue,
    .insurance = true,
    .zeroRowAtStart = true,
    .paymentHeaders = kLifeInsurancePaymentHeaders,
    .paymentHeaderCount = life_insurance::kColumns,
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
