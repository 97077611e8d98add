// Bodies of the joint-life annuity functions (paid while both lives survive)
// and the joint pure endowment.
#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "worksheet/annuity/annuity_rows.h"
#include "worksheet/annuity/body_engine.h"
#include "worksheet/annuity/option_arguments.h"
#include "worksheet/annuity/two_life_operands.h"

namespace qn::worksheet::annuity {

using Arg = const CXlOper&;

namespace {

using qn::addin::qnEntryPointTable;
using A = CoreArguments;

// Term rules of the joint-life family: a negative payment or certain
// period counts as none and neither has an upper bound; a payment date
// before the valuation is refused.
constexpr TermRule ToPayment{TermFrom::Valuation, BelowZero::Refused};
constexpr TermRule Deferred{TermFrom::Valuation, BelowZero::Keep};
constexpr TermRule Paid(TermFrom from) { return {from, BelowZero::CountsAsZero}; }
constexpr TermRule Certain(TermFrom from) { return {from, BelowZero::CountsAsZero}; }
constexpr TermRule None{};
constexpr TermFrom kV = TermFrom::Valuation, kD = TermFrom::DeferralEnd;

// Both lives, life 1's, life 2's mortality during the deferral, or none.
constexpr std::int16_t kLowestCode = -2, kHighestCode = 1;

constexpr BodyDescription Joint(ExhibitKind kind, TermRule deferred, TermRule certain, TermRule paid,
                                double (*core)(const A&)) {
    const BodyDescription d = TwoLives(kind, {None, deferred, certain, paid}, core);
    return deferred.from == TermFrom::Absent ? d : WithCodes(d, kLowestCode, kHighestCode);
}

// One payment, no frequency; the solver (not a flat rate) answers request -1.
constexpr BodyDescription JointEndowment(double (*core)(const A&)) {
    BodyDescription d =
        WithCodes(TwoLives(ExhibitKind::nExy, {ToPayment, None, None, None}, core), kLowestCode, kHighestCode);
    d.hasFrequency = false;
    d.flatRateIsSingleEquivalentRate = false;
    return d;
}

const auto& T() { return qnEntryPointTable; }

const BodyDescription kNExy = JointEndowment([](const A& a) {
    return T().qnx_nExy(a.age[0], a.age[1], a.term[kToPayment], a.interest, a.table[0], a.table[1], a.deferralCode,
                        a.selectAge[0], a.selectAge[1], a.cola, a.detail);
});
const BodyDescription kAxy = Joint(ExhibitKind::axy, None, None, None, [](const A& a) {
    return T().qnx_axy(a.age[0], a.age[1], a.frequency, a.interest, a.table[0], a.table[1], a.selectAge[0],
                       a.selectAge[1], a.cola, a.immediate, a.detail);
});
const BodyDescription kNaxy = Joint(ExhibitKind::naxy, Deferred, None, None, [](const A& a) {
    return T().qnx_naxy(a.age[0], a.age[1], a.term[kDeferred], a.frequency, a.interest, a.table[0], a.table[1],
                        a.deferralCode, a.selectAge[0], a.selectAge[1], a.cola, a.immediate, a.detail);
});
const BodyDescription kAxyn = Joint(ExhibitKind::axyn, None, None, Paid(kV), [](const A& a) {
    return T().qnx_axyn(a.age[0], a.age[1], a.term[kPaid], a.frequency, a.interest, a.table[0], a.table[1],
                        a.selectAge[0], a.selectAge[1], a.cola, a.immediate, a.detail);
});
const BodyDescription kMnaxy = Joint(ExhibitKind::mnaxy, Deferred, None, Paid(kD), [](const A& a) {
    return T().qnx_mnaxy(a.age[0], a.age[1], a.term[kDeferred], a.term[kPaid], a.frequency, a.interest, a.table[0],
                         a.table[1], a.deferralCode, a.selectAge[0], a.selectAge[1], a.cola, a.immediate, a.detail);
});
const BodyDescription kAxyc = Joint(ExhibitKind::axyc, None, Certain(kV), None, [](const A& a) {
    return T().qnx_axyc(a.age[0], a.age[1], a.term[kCertain], a.frequency, a.interest, a.table[0], a.table[1],
                        a.selectAge[0], a.selectAge[1], a.cola, a.immediate, a.detail);
});
const BodyDescription kAxync = Joint(ExhibitKind::axync, None, Certain(kV), Paid(kV), [](const A& a) {
    return T().qnx_axync(a.age[0], a.age[1], a.term[kCertain], a.term[kPaid], a.frequency, a.interest, a.table[0],
                         a.table[1], a.selectAge[0], a.selectAge[1], a.cola, a.immediate, a.detail);
});
const BodyDescription kNaxyc = Joint(ExhibitKind::naxyc, Deferred, Certain(kD), None, [](const A& a) {
    return T().qnx_naxyc(a.age[0], a.age[1], a.term[kDeferred], a.term[kCertain], a.frequency, a.interest,
                         a.table[0], a.table[1], a.deferralCode, a.selectAge[0], a.selectAge[1], a.cola, a.immediate,
                         a.detail);
});
const BodyDescription kMnaxyc = Joint(ExhibitKind::mnaxyc, Deferred, Certain(kD), Paid(kD), [](const A& a) {
    return T().qnx_mnaxyc(a.age[0], a.age[1], a.term[kDeferred], a.term[kCertain], a.term[kPaid], a.frequency,
                          a.interest, a.table[0], a.table[1], a.deferralCode, a.selectAge[0], a.selectAge[1], a.cola,
                          a.immediate, a.detail);
});

BodyOperands JointOperands(Arg age1, Arg age2, Arg ppy, Arg interest, Arg table1, Arg table2, Arg selectAge1,
                           Arg selectAge2, Arg cola, Arg immediate, Arg valuationDate) {
    BodyOperands o = TwoLifeOperands(age1, age2, interest, table1, table2, selectAge1, selectAge2, cola, valuationDate);
    o.frequency = &ppy;
    o.immediate = &immediate;
    return o;
}

}  // namespace

CXlOper* nExyImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsToPayment, Arg InterestRate, Arg TableName1,
                  Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA,
                  Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o =
        TwoLifeOperands(Age1, Age2, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2, COLA, ValuationDate);
    o.term[kToPayment] = &YearsToPayment;
    return RunBody(kNExy, o, request, code, result);
}

CXlOper* axyImpl(CXlOper& result, Arg Age1, Arg Age2, Arg PPY, Arg InterestRate, Arg TableName1, Arg TableName2,
                 Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    const BodyOperands o = JointOperands(Age1, Age2, PPY, InterestRate, TableName1, TableName2, SelectAge1,
                                         SelectAge2, COLA, IsImmediate, ValuationDate);
    return RunBody(kAxy, o, request, 0, result);
}

CXlOper* naxyImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg PPY, Arg InterestRate, Arg TableName1,
                  Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA,
                  Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = JointOperands(Age1, Age2, PPY, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2, COLA,
                                   IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    return RunBody(kNaxy, o, request, code, result);
}

CXlOper* axynImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsPaid, Arg PPY, Arg InterestRate, Arg TableName1,
                  Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate,
                  Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = JointOperands(Age1, Age2, PPY, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2, COLA,
                                   IsImmediate, ValuationDate);
    o.term[kPaid] = &YearsPaid;
    return RunBody(kAxyn, o, request, 0, result);
}

CXlOper* mnaxyImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsPaid, Arg PPY, Arg InterestRate,
                   Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2,
                   Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = JointOperands(Age1, Age2, PPY, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2, COLA,
                                   IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kPaid] = &YearsPaid;
    return RunBody(kMnaxy, o, request, code, result);
}

CXlOper* axycImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsCertain, Arg PPY, Arg InterestRate, Arg TableName1,
                  Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate,
                  Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = JointOperands(Age1, Age2, PPY, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2, COLA,
                                   IsImmediate, ValuationDate);
    o.term[kCertain] = &YearsCertain;
    return RunBody(kAxyc, o, request, 0, result);
}

CXlOper* axyncImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsCertain, Arg YearsPaid, Arg PPY, Arg InterestRate,
                   Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate,
                   Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = JointOperands(Age1, Age2, PPY, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2, COLA,
                                   IsImmediate, ValuationDate);
    o.term[kCertain] = &YearsCertain;
    o.term[kPaid] = &YearsPaid;
    return RunBody(kAxync, o, request, 0, result);
}

CXlOper* naxycImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsCertain, Arg PPY,
                   Arg InterestRate, Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1,
                   Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = JointOperands(Age1, Age2, PPY, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2, COLA,
                                   IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kCertain] = &YearsCertain;
    return RunBody(kNaxyc, o, request, code, result);
}

CXlOper* mnaxycImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsCertain, Arg YearsPaid, Arg PPY,
                    Arg InterestRate, Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption,
                    Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = JointOperands(Age1, Age2, PPY, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2, COLA,
                                   IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kCertain] = &YearsCertain;
    o.term[kPaid] = &YearsPaid;
    return RunBody(kMnaxyc, o, request, code, result);
}

}  // namespace qn::worksheet::annuity

QN_WORKSHEET_FUNCTION(nExy, qn::worksheet::annuity::kNExyRow, qn::worksheet::annuity::nExyImpl)
QN_WORKSHEET_FUNCTION(axy, qn::worksheet::annuity::kAxyRow, qn::worksheet::annuity::axyImpl)
QN_WORKSHEET_FUNCTION(naxy, qn::worksheet::annuity::kNaxyRow, qn::worksheet::annuity::naxyImpl)
QN_WORKSHEET_FUNCTION(axyn, qn::worksheet::annuity::kAxynRow, qn::worksheet::annuity::axynImpl)
QN_WORKSHEET_FUNCTION(mnaxy, qn::worksheet::annuity::kMnaxyRow, qn::worksheet::annuity::mnaxyImpl)
QN_WORKSHEET_FUNCTION(axyc, qn::worksheet::annuity::kAxycRow, qn::worksheet::annuity::axycImpl)
QN_WORKSHEET_FUNCTION(axync, qn::worksheet::annuity::kAxyncRow, qn::worksheet::annuity::axyncImpl)
QN_WORKSHEET_FUNCTION(naxyc, qn::worksheet::annuity::kNaxycRow, qn::worksheet::annuity::naxycImpl)
QN_WORKSHEET_FUNCTION(mnaxyc, qn::worksheet::annuity::kMnaxycRow, qn::worksheet::annuity::mnaxycImpl)
