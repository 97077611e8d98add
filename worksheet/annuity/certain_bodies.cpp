// Bodies of the certain annuities: payments without mortality.
#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "worksheet/annuity/annuity_rows.h"
#include "worksheet/annuity/body_engine.h"
#include "worksheet/annuity/option_arguments.h"

namespace qn::worksheet::annuity {

using Arg = const CXlOper&;

namespace {

using qn::addin::qnEntryPointTable;
using A = CoreArguments;

// A single payment up to 201 years out; a certain annuity pays at most 200
// years and a negative term is refused, not counted as none.
constexpr TermRule kTimeOfPayment{TermFrom::Valuation, BelowZero::Refused, 201.0};
constexpr TermRule kCertainPaid{TermFrom::Valuation, BelowZero::Refused, 200.0};
constexpr TermRule kPaidAfterDeferral{TermFrom::DeferralEnd, BelowZero::Refused, 200.0};
constexpr TermRule kDeferral{TermFrom::Valuation, BelowZero::Keep};
constexpr TermRule kNone{};

constexpr BodyDescription Certain(ExhibitKind kind, TermRule toPayment, TermRule deferred, TermRule paid,
                                  double (*core)(const A&)) {
    BodyDescription d{};
    d.kind = kind;
    d.lives = 0;
    d.hasFrequency = paid.from != TermFrom::Absent;
    d.terms = {toPayment, deferred, kNone, paid};
    d.horizonTerm = toPayment.from != TermFrom::Absent ? kToPayment : kPaid;
    d.core = core;
    return d;
}

BodyDescription Vn() {
    BodyDescription d = Certain(ExhibitKind::vn, kTimeOfPayment, kNone, kNone, [](const A& a) {
        return qnEntryPointTable.qnx_vn(a.term[kToPayment], a.interest, a.cola, a.detail);
    });
    // Without a valuation date a date is a number of years (and too many).
    d.termDatesNeedValuationDate = false;
    d.flatRateIsSingleEquivalentRate = false;  // the solver answers for vn
    return d;
}

BodyDescription Ac() {
    BodyDescription d = Certain(ExhibitKind::ac, kNone, kNone, kCertainPaid, [](const A& a) {
        return qnEntryPointTable.qnx_ac(a.term[kPaid], static_cast<std::int16_t>(a.frequency), a.interest, a.cola,
                                        a.immediate, a.detail);
    });
    d.endedTermIsZero = true;
    return d;
}

BodyDescription Nac() {
    BodyDescription d = Certain(ExhibitKind::nac, kNone, kDeferral, kPaidAfterDeferral, [](const A& a) {
        return qnEntryPointTable.qnx_nac(a.term[kDeferred], a.term[kPaid], static_cast<std::int16_t>(a.frequency),
                                         a.interest, a.cola, a.immediate, a.detail);
    });
    d.termDatesNeedValuationDate = false;
    return d;
}

const BodyDescription kVn = Vn();
const BodyDescription kAc = Ac();
const BodyDescription kNac = Nac();

}  // namespace

CXlOper* vnImpl(CXlOper& result, Arg TimeOfPayment, Arg InterestRate, Arg COLA, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o;
    o.term[kToPayment] = &TimeOfPayment;
    o.interest = &InterestRate;
    o.cola = &COLA;
    o.valuationDate = &ValuationDate;
    return RunBody(kVn, o, request, 0, result);
}

CXlOper* acImpl(CXlOper& result, Arg YearsPaid, Arg PPY, Arg InterestRate, Arg COLA, Arg IsImmediate,
                Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o;
    o.term[kPaid] = &YearsPaid;
    o.frequency = &PPY;
    o.interest = &InterestRate;
    o.cola = &COLA;
    o.immediate = &IsImmediate;
    o.valuationDate = &ValuationDate;
    return RunBody(kAc, o, request, 0, result);
}

CXlOper* nacImpl(CXlOper& result, Arg YearsDeferred, Arg YearsPaid, Arg PPY, Arg InterestRate, Arg COLA,
                 Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o;
    o.term[kDeferred] = &YearsDeferred;
    o.term[kPaid] = &YearsPaid;
    o.frequency = &PPY;
    o.interest = &InterestRate;
    o.cola = &COLA;
    o.immediate = &IsImmediate;
    o.valuationDate = &ValuationDate;
    return RunBody(kNac, o, request, 0, result);
}

}  // namespace qn::worksheet::annuity

QN_WORKSHEET_FUNCTION(vn, qn::worksheet::annuity::kVnRow, qn::worksheet::annuity::vnImpl)
QN_WORKSHEET_FUNCTION(ac, qn::worksheet::annuity::kAcRow, qn::worksheet::annuity::acImpl)
QN_WORKSHEET_FUNCTION(nac, qn::worksheet::annuity::kNacRow, qn::worksheet::annuity::nacImpl)
