// The reversionary annuity: the spouse's annuity after the member's death,
// year by year, as 151 rows of the core's yearly pairs.
#include <cstdint>
#include <string>
#include <utility>

#include "addin/entry_points.h"
#include "addin/pooled_detail.h"
#include "addin/worksheet_entry.h"
#include "worksheet/annuity/annuity_rows.h"
#include "worksheet/annuity/rate_arguments.h"
#include "worksheet/common/operands.h"

namespace qn::worksheet::annuity {
namespace {

using qn::addin::qnEntryPointTable;

constexpr int kYears = 151;
constexpr double kBenefitHorizon = 200.0;
constexpr int kLowestFrequency = 1, kHighestFrequency = 366;

struct Reversion {
    double memberValAge, memberDecAge, memberBenStartAge, spouseValAge, spouseDecAge, spouseBenStartAge;
    double paymentsStart, certainTo, stopYears, spouseStopAge, memberInsuranceStop;
    short paymentsPerYear;
    double interestRate;
    bool anySpouse;
};

CXlOper* Refuse(CXlOper& result) {
    result.SetError(xlerrValue);
    return &result;
}

CXlOper* Value(CXlOper& result, const Reversion& r, const CXlOper& benefits, const CXlOper& memberTable,
               const CXlOper& spouseTable) {
    // The core divides the year by the payment count: none, a negative
    // count or more than one a day is no schedule it can build.
    if (r.paymentsPerYear < kLowestFrequency || r.paymentsPerYear > kHighestFrequency) return Refuse(result);
    if (!memberTable.IsString() || !spouseTable.IsString()) return Refuse(result);
    // Unlike a cost-of-living argument, the benefits have no default.
    if (qnOmitted(benefits)) return Refuse(result);
    const std::u16string member = memberTable.GetStringW(), spouse = spouseTable.GetStringW();
    qnRateSchedule schedule[kColaSegments];
    if (qnReadColaArg(benefits, schedule, kBenefitHorizon, 0.0) != kRateOk) return Refuse(result);
    // The core's working storage, given back however the call ends.
    const auto detail = qn::addin::PooledDetail::Acquire(12);
    if (!detail) return Refuse(result);
    const double* pairs = qnEntryPointTable.qnxsprev2(
        r.memberValAge, r.memberDecAge, r.memberBenStartAge, r.spouseValAge, r.spouseDecAge, r.spouseBenStartAge,
        r.paymentsStart, r.certainTo, r.stopYears, r.spouseStopAge, r.paymentsPerYear, schedule, r.interestRate,
        member.c_str(), spouse.c_str(), r.memberInsuranceStop, r.anySpouse ? 1 : 0, detail.get());
    if (pairs == nullptr) return Refuse(result);
    CXlOper table;
    if (!table.AllocArray(kYears, 2)) return Refuse(result);
    for (int year = 0; year < kYears; ++year) {
        table.Cell(year, 0).SetNum(pairs[2 * year]);
        table.Cell(year, 1).SetNum(pairs[2 * year + 1]);
    }
    result = std::move(table);
    return &result;
}

}  // namespace

CXlOper* ReversionAnnuityImpl(CXlOper& result, double MemberValAge, double MemberDecAge, double MemberBenStartAge,
                              double SpouseValAge, double SpouseDecAge, double SpouseBenStartAge,
                              double PaymentsStart, double CertainTo, double StopYears, double SpouseStopAge,
                              double MemberInsuranceStop, short PaymentsPerYear, const CXlOper& BenefitSchedule,
                              double InterestRate, const CXlOper& MemMortTbl, const CXlOper& SpouseMortTbl,
                              bool AnySpouse) {
    const Reversion r{MemberValAge, MemberDecAge,  MemberBenStartAge,   SpouseValAge,    SpouseDecAge,
                      SpouseBenStartAge, PaymentsStart, CertainTo,     StopYears,       SpouseStopAge,
                      MemberInsuranceStop, PaymentsPerYear, InterestRate, AnySpouse};
    return Value(result, r, BenefitSchedule, MemMortTbl, SpouseMortTbl);
}

}  // namespace qn::worksheet::annuity

QN_WORKSHEET_FUNCTION(ReversionAnnuity, qn::worksheet::annuity::kReversionAnnuityRow,
                      qn::worksheet::annuity::ReversionAnnuityImpl)
