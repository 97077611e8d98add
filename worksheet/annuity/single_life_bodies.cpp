// Bodies of the single-life annuity functions and the pure endowment.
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

constexpr double kLargestCertain = 200.0;

// Term rules of the single-life family: a negative payment or certain
// period counts as none, a certain period above 200 years is refused.
constexpr TermRule ToPayment{TermFrom::Valuation, BelowZero::Refused};
constexpr TermRule Deferred{TermFrom::Valuation, BelowZero::Keep};
constexpr TermRule Paid(TermFrom from) { return {from, BelowZero::CountsAsZero}; }
constexpr TermRule Certain(TermFrom from) { return {from, BelowZero::CountsAsZero, kLargestCertain}; }
constexpr TermRule None{};

constexpr BodyDescription Life(ExhibitKind kind, TermRule toPayment, TermRule deferred, TermRule certain,
                               TermRule paid, std::int16_t lowestCode, std::int16_t highestCode,
                               bool hasCode, double (*core)(const A&)) {
    BodyDescription d{};
    d.kind = kind;
    d.lives = 1;
    d.hasFrequency = true;
    d.terms = {toPayment, deferred, certain, paid};
    d.hasDeferralCode = hasCode;
    d.lowestCode = lowestCode;
    d.highestCode = highestCode;
    d.core = core;
    return d;
}

constexpr BodyDescription NoCode(ExhibitKind kind, TermRule certain, TermRule paid, double (*core)(const A&)) {
    return Life(kind, None, None, certain, paid, 0, 0, false, core);
}

constexpr BodyDescription WithDeferral(ExhibitKind kind, TermRule certain, TermRule paid, std::int16_t lowestCode,
                                       double (*core)(const A&)) {
    return Life(kind, None, Deferred, certain, paid, lowestCode, 1, true, core);
}

constexpr BodyDescription PureEndowment(double (*core)(const A&)) {
    BodyDescription d = Life(ExhibitKind::nEx, ToPayment, None, None, None, 0, 1, true, core);
    d.hasFrequency = false;
    d.flatRateIsSingleEquivalentRate = false;  // the solver answers for nEx
    d.negativeValueRefused = true;
    return d;
}

constexpr TermFrom kV = TermFrom::Valuation, kD = TermFrom::DeferralEnd, kS = TermFrom::DeferralEndSearched;

const auto& T() { return qnEntryPointTable; }

const BodyDescription kNEx = PureEndowment([](const A& a) {
    return T().qnx_nEx(a.age[0], a.term[kToPayment], a.interest, a.table[0], a.deferralCode, a.selectAge[0], a.cola,
                       a.detail);
});
const BodyDescription kAx = NoCode(ExhibitKind::ax, None, None, [](const A& a) {
    return T().qnx_ax(a.age[0], a.frequency, a.interest, a.table[0], a.selectAge[0], a.cola, a.immediate, a.detail);
});
const BodyDescription kAxn = NoCode(ExhibitKind::axn, None, Paid(kV), [](const A& a) {
    return T().qnx_axn(a.age[0], a.term[kPaid], a.frequency, a.interest, a.table[0], a.selectAge[0], a.cola,
                       a.immediate, a.detail);
});
const BodyDescription kNax = WithDeferral(ExhibitKind::nax, None, None, 0, [](const A& a) {
    return T().qnx_nax(a.age[0], a.term[kDeferred], a.frequency, a.interest, a.table[0], a.deferralCode,
                       a.selectAge[0], a.cola, a.immediate, a.detail);
});
const BodyDescription kMnax = WithDeferral(ExhibitKind::mnax, None, Paid(kD), 0, [](const A& a) {
    return T().qnx_mnax(a.age[0], a.term[kDeferred], a.term[kPaid], a.frequency, a.interest, a.table[0],
                        a.deferralCode, a.selectAge[0], a.cola, a.immediate, a.detail);
});
const BodyDescription kAxc = NoCode(ExhibitKind::axc, Certain(kV), None, [](const A& a) {
    return T().qnx_axc(a.age[0], a.term[kCertain], a.frequency, a.interest, a.table[0], a.selectAge[0], a.cola,
                       a.immediate, a.detail);
});
const BodyDescription kAxnc = NoCode(ExhibitKind::axnc, Certain(kV), Paid(kV), [](const A& a) {
    return T().qnx_axnc(a.age[0], a.term[kCertain], a.term[kPaid], a.frequency, a.interest, a.table[0],
                        a.selectAge[0], a.cola, a.immediate, a.detail);
});
const BodyDescription kNaxc = WithDeferral(ExhibitKind::naxc, Certain(kD), None, -1, [](const A& a) {
    return T().qnx_naxc(a.age[0], a.term[kDeferred], a.term[kCertain], a.frequency, a.interest, a.table[0],
                        a.deferralCode, a.selectAge[0], a.cola, a.immediate, a.detail);
});
const BodyDescription kMnaxc = WithDeferral(ExhibitKind::mnaxc, Certain(kS), Paid(kS), -1, [](const A& a) {
    return T().qnx_mnaxc(a.age[0], a.term[kDeferred], a.term[kCertain], a.term[kPaid], a.frequency, a.interest,
                         a.table[0], a.deferralCode, a.selectAge[0], a.cola, a.immediate, a.detail);
});

// The operands every single-life function has.
BodyOperands LifeOperands(Arg age, Arg ppy, Arg interest, Arg table, Arg selectAge, Arg cola, Arg immediate,
                          Arg valuationDate) {
    BodyOperands o;
    o.age[0] = &age;
    o.selectAge[0] = &selectAge;
    o.table[0] = &table;
    o.frequency = &ppy;
    o.interest = &interest;
    o.cola = &cola;
    o.immediate = &immediate;
    o.valuationDate = &valuationDate;
    return o;
}

}  // namespace

CXlOper* nExImpl(CXlOper& result, Arg Age, Arg YearsToPayment, Arg InterestRate, Arg TableName,
                 Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, Age, InterestRate, TableName, SelectAge, COLA, Age, ValuationDate);
    o.frequency = nullptr;
    o.immediate = nullptr;
    o.term[kToPayment] = &YearsToPayment;
    return RunBody(kNEx, o, request, code, result);
}

CXlOper* axImpl(CXlOper& result, Arg Age, Arg PPY, Arg InterestRate, Arg TableName, Arg SelectAge, Arg COLA,
                Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    const BodyOperands o = LifeOperands(Age, PPY, InterestRate, TableName, SelectAge, COLA, IsImmediate, ValuationDate);
    return RunBody(kAx, o, request, 0, result);
}

CXlOper* axnImpl(CXlOper& result, Arg Age, Arg YearsPaid, Arg PPY, Arg InterestRate, Arg TableName, Arg SelectAge,
                 Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, PPY, InterestRate, TableName, SelectAge, COLA, IsImmediate, ValuationDate);
    o.term[kPaid] = &YearsPaid;
    return RunBody(kAxn, o, request, 0, result);
}

CXlOper* naxImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg PPY, Arg InterestRate, Arg TableName,
                 Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg IsImmediate, Arg ValuationDate,
                 Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, PPY, InterestRate, TableName, SelectAge, COLA, IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    return RunBody(kNax, o, request, code, result);
}

CXlOper* mnaxImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg YearsPaid, Arg PPY, Arg InterestRate,
                  Arg TableName, Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg IsImmediate,
                  Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, PPY, InterestRate, TableName, SelectAge, COLA, IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kPaid] = &YearsPaid;
    return RunBody(kMnax, o, request, code, result);
}

CXlOper* axcImpl(CXlOper& result, Arg Age, Arg YearsCertain, Arg PPY, Arg InterestRate, Arg TableName,
                 Arg SelectAge, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, PPY, InterestRate, TableName, SelectAge, COLA, IsImmediate, ValuationDate);
    o.term[kCertain] = &YearsCertain;
    return RunBody(kAxc, o, request, 0, result);
}

CXlOper* axncImpl(CXlOper& result, Arg Age, Arg YearsCertain, Arg YearsPaid, Arg PPY, Arg InterestRate,
                  Arg TableName, Arg SelectAge, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, PPY, InterestRate, TableName, SelectAge, COLA, IsImmediate, ValuationDate);
    o.term[kCertain] = &YearsCertain;
    o.term[kPaid] = &YearsPaid;
    return RunBody(kAxnc, o, request, 0, result);
}

CXlOper* naxcImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg YearsCertain, Arg PPY, Arg InterestRate,
                  Arg TableName, Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg IsImmediate,
                  Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, PPY, InterestRate, TableName, SelectAge, COLA, IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kCertain] = &YearsCertain;
    return RunBody(kNaxc, o, request, code, result);
}

CXlOper* mnaxcImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg YearsCertain, Arg YearsPaid, Arg PPY,
                   Arg InterestRate, Arg TableName, Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA,
                   Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, PPY, InterestRate, TableName, SelectAge, COLA, IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kCertain] = &YearsCertain;
    o.term[kPaid] = &YearsPaid;
    return RunBody(kMnaxc, o, request, code, result);
}

}  // namespace qn::worksheet::annuity

QN_WORKSHEET_FUNCTION(nEx, qn::worksheet::annuity::kNExRow, qn::worksheet::annuity::nExImpl)
QN_WORKSHEET_FUNCTION(ax, qn::worksheet::annuity::kAxRow, qn::worksheet::annuity::axImpl)
QN_WORKSHEET_FUNCTION(axn, qn::worksheet::annuity::kAxnRow, qn::worksheet::annuity::axnImpl)
QN_WORKSHEET_FUNCTION(nax, qn::worksheet::annuity::kNaxRow, qn::worksheet::annuity::naxImpl)
QN_WORKSHEET_FUNCTION(mnax, qn::worksheet::annuity::kMnaxRow, qn::worksheet::annuity::mnaxImpl)
QN_WORKSHEET_FUNCTION(axc, qn::worksheet::annuity::kAxcRow, qn::worksheet::annuity::axcImpl)
QN_WORKSHEET_FUNCTION(axnc, qn::worksheet::annuity::kAxncRow, qn::worksheet::annuity::axncImpl)
QN_WORKSHEET_FUNCTION(naxc, qn::worksheet::annuity::kNaxcRow, qn::worksheet::annuity::naxcImpl)
QN_WORKSHEET_FUNCTION(mnaxc, qn::worksheet::annuity::kMnaxcRow, qn::worksheet::annuity::mnaxcImpl)
