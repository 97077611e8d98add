// Bodies of the last-survivor annuity functions: paid while at least one of
// two lives survives, with a share continuing to each survivor.
#include <limits>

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

// Term rules: a negative payment or certain period counts as none, a
// negative deferral is the core's to read, and no term has an upper bound.
constexpr TermRule Deferred{TermFrom::Valuation, BelowZero::Keep};
constexpr TermRule Paid(TermFrom from) { return {from, BelowZero::CountsAsZero}; }
constexpr TermRule Certain(TermFrom from) { return {from, BelowZero::CountsAsZero}; }
constexpr TermRule None{};
constexpr TermFrom kV = TermFrom::Valuation, kD = TermFrom::DeferralEnd;

// Every deferral code goes to the core: the core reads the ones it knows.
constexpr BodyDescription LastSurvivor(ExhibitKind kind, TermRule deferred, TermRule certain, TermRule paid,
                                       double (*core)(const A&)) {
    const BodyDescription d = TwoLives(kind, {None, deferred, certain, paid}, core);
    return deferred.from == TermFrom::Absent ? d
                                             : WithCodes(d, std::numeric_limits<std::int16_t>::min(),
                                                         std::numeric_limits<std::int16_t>::max());
}

const auto& T() { return qnEntryPointTable; }

const BodyDescription kLSA = LastSurvivor(ExhibitKind::LSA, None, None, None, [](const A& a) {
    return T().qnx_LSA(a.age[0], a.age[1], a.frequency, a.continueTo[0], a.continueTo[1], a.interest, a.table[0],
                       a.table[1], a.selectAge[0], a.selectAge[1], a.cola, a.immediate, a.detail);
});
const BodyDescription kNLSA = LastSurvivor(ExhibitKind::nLSA, Deferred, None, None, [](const A& a) {
    return T().qnx_nLSA(a.age[0], a.age[1], a.term[kDeferred], a.frequency, a.continueTo[0], a.continueTo[1],
                        a.interest, a.table[0], a.table[1], a.deferralCode, a.selectAge[0], a.selectAge[1], a.cola,
                        a.immediate, a.detail);
});
const BodyDescription kLSAn = LastSurvivor(ExhibitKind::LSAn, None, None, Paid(kV), [](const A& a) {
    return T().qnx_LSAn(a.age[0], a.age[1], a.term[kPaid], a.frequency, a.continueTo[0], a.continueTo[1],
                        a.interest, a.table[0], a.table[1], a.selectAge[0], a.selectAge[1], a.cola, a.immediate,
                        a.detail);
});
const BodyDescription kMnLSA = LastSurvivor(ExhibitKind::mnLSA, Deferred, None, Paid(kD), [](const A& a) {
    return T().qnx_mnLSA(a.age[0], a.age[1], a.term[kDeferred], a.term[kPaid], a.frequency, a.continueTo[0],
                         a.continueTo[1], a.interest, a.table[0], a.table[1], a.deferralCode, a.selectAge[0],
                         a.selectAge[1], a.cola, a.immediate, a.detail);
});
const BodyDescription kLSAc = LastSurvivor(ExhibitKind::LSAc, None, Certain(kV), None, [](const A& a) {
    return T().qnx_LSAc(a.age[0], a.age[1], a.term[kCertain], a.frequency, a.continueTo[0], a.continueTo[1],
                        a.interest, a.table[0], a.table[1], a.selectAge[0], a.selectAge[1], a.cola, a.immediate,
                        a.detail);
});
const BodyDescription kLSAnc = LastSurvivor(ExhibitKind::LSAnc, None, Certain(kV), Paid(kV), [](const A& a) {
    return T().qnx_LSAnc(a.age[0], a.age[1], a.term[kCertain], a.term[kPaid], a.frequency, a.continueTo[0],
                         a.continueTo[1], a.interest, a.table[0], a.table[1], a.selectAge[0], a.selectAge[1], a.cola,
                         a.immediate, a.detail);
});
const BodyDescription kNLSAc = LastSurvivor(ExhibitKind::nLSAc, Deferred, Certain(kD), None, [](const A& a) {
    return T().qnx_nLSAc(a.age[0], a.age[1], a.term[kDeferred], a.term[kCertain], a.frequency, a.continueTo[0],
                         a.continueTo[1], a.interest, a.table[0], a.table[1], a.deferralCode, a.selectAge[0],
                         a.selectAge[1], a.cola, a.immediate, a.detail);
});
const BodyDescription kMnLSAc = LastSurvivor(ExhibitKind::mnLSAc, Deferred, Certain(kD), Paid(kD), [](const A& a) {
    return T().qnx_mnLSAc(a.age[0], a.age[1], a.term[kDeferred], a.term[kCertain], a.term[kPaid], a.frequency,
                          a.continueTo[0], a.continueTo[1], a.interest, a.table[0], a.table[1], a.deferralCode,
                          a.selectAge[0], a.selectAge[1], a.cola, a.immediate, a.detail);
});

BodyOperands SurvivorOperands(Arg age1, Arg age2, Arg ppy, Arg share1, Arg share2, Arg interest, Arg table1,
                              Arg table2, Arg selectAge1, Arg selectAge2, Arg cola, Arg immediate,
                              Arg valuationDate) {
    BodyOperands o = TwoLifeOperands(age1, age2, interest, table1, table2, selectAge1, selectAge2, cola, valuationDate);
    o.frequency = &ppy;
    o.immediate = &immediate;
    o.continueTo = {&share1, &share2};
    return o;
}

}  // namespace

CXlOper* LSAImpl(CXlOper& result, Arg Age1, Arg Age2, Arg PPY, Arg ContinueTo1, Arg ContinueTo2, Arg InterestRate,
                 Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate,
                 Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    const BodyOperands o = SurvivorOperands(Age1, Age2, PPY, ContinueTo1, ContinueTo2, InterestRate, TableName1,
                                            TableName2, SelectAge1, SelectAge2, COLA, IsImmediate, ValuationDate);
    return RunBody(kLSA, o, request, 0, result);
}

CXlOper* LSAnImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsPaid, Arg PPY, Arg ContinueTo1, Arg ContinueTo2,
                  Arg InterestRate, Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA,
                  Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = SurvivorOperands(Age1, Age2, PPY, ContinueTo1, ContinueTo2, InterestRate, TableName1,
                                      TableName2, SelectAge1, SelectAge2, COLA, IsImmediate, ValuationDate);
    o.term[kPaid] = &YearsPaid;
    return RunBody(kLSAn, o, request, 0, result);
}

CXlOper* LSAcImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsCertain, Arg PPY, Arg ContinueTo1, Arg ContinueTo2,
                  Arg InterestRate, Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA,
                  Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = SurvivorOperands(Age1, Age2, PPY, ContinueTo1, ContinueTo2, InterestRate, TableName1,
                                      TableName2, SelectAge1, SelectAge2, COLA, IsImmediate, ValuationDate);
    o.term[kCertain] = &YearsCertain;
    return RunBody(kLSAc, o, request, 0, result);
}

CXlOper* LSAncImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsCertain, Arg YearsPaid, Arg PPY, Arg ContinueTo1,
                   Arg ContinueTo2, Arg InterestRate, Arg TableName1, Arg TableName2, Arg SelectAge1,
                   Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = SurvivorOperands(Age1, Age2, PPY, ContinueTo1, ContinueTo2, InterestRate, TableName1,
                                      TableName2, SelectAge1, SelectAge2, COLA, IsImmediate, ValuationDate);
    o.term[kCertain] = &YearsCertain;
    o.term[kPaid] = &YearsPaid;
    return RunBody(kLSAnc, o, request, 0, result);
}

CXlOper* nLSAImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg PPY, Arg ContinueTo1, Arg ContinueTo2,
                  Arg InterestRate, Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1,
                  Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = SurvivorOperands(Age1, Age2, PPY, ContinueTo1, ContinueTo2, InterestRate, TableName1,
                                      TableName2, SelectAge1, SelectAge2, COLA, IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    return RunBody(kNLSA, o, request, code, result);
}

CXlOper* nLSAcImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsCertain, Arg PPY,
                   Arg ContinueTo1, Arg ContinueTo2, Arg InterestRate, Arg TableName1, Arg TableName2,
                   Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate,
                   Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = SurvivorOperands(Age1, Age2, PPY, ContinueTo1, ContinueTo2, InterestRate, TableName1,
                                      TableName2, SelectAge1, SelectAge2, COLA, IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kCertain] = &YearsCertain;
    return RunBody(kNLSAc, o, request, code, result);
}

CXlOper* mnLSAImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsPaid, Arg PPY, Arg ContinueTo1,
                   Arg ContinueTo2, Arg InterestRate, Arg TableName1, Arg TableName2,
                   Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate,
                   Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = SurvivorOperands(Age1, Age2, PPY, ContinueTo1, ContinueTo2, InterestRate, TableName1,
                                      TableName2, SelectAge1, SelectAge2, COLA, IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kPaid] = &YearsPaid;
    return RunBody(kMnLSA, o, request, code, result);
}

CXlOper* mnLSAcImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsCertain, Arg YearsPaid, Arg PPY,
                    Arg ContinueTo1, Arg ContinueTo2, Arg InterestRate, Arg TableName1, Arg TableName2,
                    Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate,
                    Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = SurvivorOperands(Age1, Age2, PPY, ContinueTo1, ContinueTo2, InterestRate, TableName1,
                                      TableName2, SelectAge1, SelectAge2, COLA, IsImmediate, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kCertain] = &YearsCertain;
    o.term[kPaid] = &YearsPaid;
    return RunBody(kMnLSAc, o, request, code, result);
}

}  // namespace qn::worksheet::annuity

QN_WORKSHEET_FUNCTION(LSA, qn::worksheet::annuity::kLSARow, qn::worksheet::annuity::LSAImpl)
QN_WORKSHEET_FUNCTION(nLSA, qn::worksheet::annuity::kNLSARow, qn::worksheet::annuity::nLSAImpl)
QN_WORKSHEET_FUNCTION(LSAn, qn::worksheet::annuity::kLSAnRow, qn::worksheet::annuity::LSAnImpl)
QN_WORKSHEET_FUNCTION(mnLSA, qn::worksheet::annuity::kMnLSARow, qn::worksheet::annuity::mnLSAImpl)
QN_WORKSHEET_FUNCTION(LSAc, qn::worksheet::annuity::kLSAcRow, qn::worksheet::annuity::LSAcImpl)
QN_WORKSHEET_FUNCTION(LSAnc, qn::worksheet::annuity::kLSAncRow, qn::worksheet::annuity::LSAncImpl)
QN_WORKSHEET_FUNCTION(nLSAc, qn::worksheet::annuity::kNLSAcRow, qn::worksheet::annuity::nLSAcImpl)
QN_WORKSHEET_FUNCTION(mnLSAc, qn::worksheet::annuity::kMnLSAcRow, qn::worksheet::annuity::mnLSAcImpl)
