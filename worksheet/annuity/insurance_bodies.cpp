// Bodies of the insurance functions: the net single premium of 1 paid at
// the end of the part of the year (PayMode) in which the insured death
// occurs: of one life, the first of two deaths, or the second.
#include <limits>

#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "worksheet/annuity/body_engine.h"
#include "worksheet/annuity/insurance_rows.h"
#include "worksheet/annuity/option_arguments.h"
#include "worksheet/annuity/two_life_operands.h"

namespace qn::worksheet::annuity {

using Arg = const CXlOper&;

namespace {

using qn::addin::qnEntryPointTable;
using A = CoreArguments;

// The cover runs in the years-paid role: below 0 it is none, and after a
// deferral it is counted from the start of the cover. A negative deferral
// is a cover that began before the valuation date, the core's to value.
constexpr TermRule Deferred{TermFrom::Valuation, BelowZero::Keep};
constexpr TermRule Insured(TermFrom from) { return {from, BelowZero::CountsAsZero}; }
constexpr TermRule None{};
constexpr TermFrom kV = TermFrom::Valuation, kD = TermFrom::DeferralEnd;

// A death benefit has no payments in advance: the frequency is PayMode.
constexpr BodyDescription Cover(ExhibitKind kind, std::uint8_t lives, TermRule deferred, TermRule insured,
                                double (*core)(const A&)) {
    BodyDescription d{};
    d.kind = kind;
    d.lives = lives;
    d.hasFrequency = true;
    d.terms = {None, deferred, None, insured};
    d.core = core;
    return d;
}

// One life: only "with" (0) or "without" (1) mortality during the deferral.
constexpr BodyDescription OneLife(ExhibitKind kind, TermRule deferred, TermRule insured, double (*core)(const A&)) {
    const BodyDescription d = Cover(kind, 1, deferred, insured, core);
    return deferred.from == TermFrom::Absent ? d : WithCodes(d, 0, 1);
}

// Two lives: the core reads every code it does not know as 1.
constexpr BodyDescription TwoLife(ExhibitKind kind, TermRule deferred, TermRule insured, double (*core)(const A&)) {
    const BodyDescription d = Cover(kind, 2, deferred, insured, core);
    return deferred.from == TermFrom::Absent ? d
                                             : WithCodes(d, std::numeric_limits<std::int16_t>::min(),
                                                         std::numeric_limits<std::int16_t>::max());
}

const auto& T() { return qnEntryPointTable; }

const BodyDescription kAAx = OneLife(ExhibitKind::AAx, None, None, [](const A& a) {
    return T().qnx_AAx(a.age[0], a.frequency, a.interest, a.table[0], a.selectAge[0], a.cola, a.detail);
});
const BodyDescription kAAxn = OneLife(ExhibitKind::AAxn, None, Insured(kV), [](const A& a) {
    return T().qnx_AAxn(a.age[0], a.term[kPaid], a.frequency, a.interest, a.table[0], a.selectAge[0], a.cola,
                        a.detail);
});
const BodyDescription kNAAx = OneLife(ExhibitKind::nAAx, Deferred, None, [](const A& a) {
    return T().qnx_nAAx(a.age[0], a.term[kDeferred], a.frequency, a.interest, a.table[0], a.deferralCode,
                        a.selectAge[0], a.cola, a.detail);
});
const BodyDescription kMnAAx = OneLife(ExhibitKind::mnAAx, Deferred, Insured(kD), [](const A& a) {
    return T().qnx_mnAAx(a.age[0], a.term[kDeferred], a.term[kPaid], a.frequency, a.interest, a.table[0],
                         a.deferralCode, a.selectAge[0], a.cola, a.detail);
});

// The four forms of a two-life insurance, in the order whole, term,
// deferred, deferred term.
struct TwoLifeForms {
    BodyDescription whole, term, deferred, deferredTerm;
};

#define QN_TWO_LIFE_FORMS(first, wholeCore, termCore, deferredCore, deferredTermCore)                                                \
    TwoLifeForms{                                                                                                    \
        TwoLife(first, None, None,                                                                                   \
                [](const A& a) {                                                                                     \
                    return T().wholeCore(a.age[0], a.age[1], a.frequency, a.interest, a.table[0], a.table[1],            \
                                     a.selectAge[0], a.selectAge[1], a.cola, a.detail);                              \
                }),                                                                                                  \
        TwoLife(first + 1, None, Insured(kV),                                                                        \
                [](const A& a) {                                                                                     \
                    return T().termCore(a.age[0], a.age[1], a.term[kPaid], a.frequency, a.interest, a.table[0],          \
                                    a.table[1], a.selectAge[0], a.selectAge[1], a.cola, a.detail);                   \
                }),                                                                                                  \
        TwoLife(first + 2, Deferred, None,                                                                           \
                [](const A& a) {                                                                                     \
                    return T().deferredCore(a.age[0], a.age[1], a.term[kDeferred], a.frequency, a.interest, a.table[0],  \
                                        a.table[1], a.deferralCode, a.selectAge[0], a.selectAge[1], a.cola,          \
                                        a.detail);                                                                   \
                }),                                                                                                  \
        TwoLife(first + 3, Deferred, Insured(kD), [](const A& a) {                                                   \
            return T().deferredTermCore(a.age[0], a.age[1], a.term[kDeferred], a.term[kPaid], a.frequency, a.interest,   \
                                    a.table[0], a.table[1], a.deferralCode, a.selectAge[0], a.selectAge[1], a.cola,  \
                                    a.detail);                                                                       \
        })}

const TwoLifeForms kJoint = QN_TWO_LIFE_FORMS(ExhibitKind::AAxy, qnx_AAxy, qnx_AAxyn, qnx_nAAxy, qnx_mnAAxy);
const TwoLifeForms kLastSurvivor = QN_TWO_LIFE_FORMS(ExhibitKind::LSI, qnx_LSI, qnx_LSIn, qnx_nLSI, qnx_mnLSI);
#undef QN_TWO_LIFE_FORMS

BodyOperands LifeOperands(Arg age, Arg payMode, Arg interest, Arg table, Arg selectAge, Arg cola,
                          Arg valuationDate) {
    BodyOperands o;
    o.age[0] = &age;
    o.selectAge[0] = &selectAge;
    o.table[0] = &table;
    o.frequency = &payMode;
    o.interest = &interest;
    o.cola = &cola;
    o.valuationDate = &valuationDate;
    return o;
}

BodyOperands CoupleOperands(Arg age1, Arg age2, Arg payMode, Arg interest, Arg table1, Arg table2, Arg selectAge1,
                            Arg selectAge2, Arg cola, Arg valuationDate) {
    BodyOperands o = TwoLifeOperands(age1, age2, interest, table1, table2, selectAge1, selectAge2, cola, valuationDate);
    o.frequency = &payMode;
    return o;
}

// The two-life bodies, shared by the joint-life and last-survivor forms.
CXlOper* Whole(const TwoLifeForms& f, CXlOper& result, Arg Age1, Arg Age2, Arg PayMode, Arg InterestRate,
               Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg ValuationDate,
               Arg Request) {
    const std::int16_t request = RequestOption(Request);
    const BodyOperands o = CoupleOperands(Age1, Age2, PayMode, InterestRate, TableName1, TableName2, SelectAge1,
                                          SelectAge2, COLA, ValuationDate);
    return RunBody(f.whole, o, request, 0, result);
}

CXlOper* Term(const TwoLifeForms& f, CXlOper& result, Arg Age1, Arg Age2, Arg YearsInsured, Arg PayMode,
              Arg InterestRate, Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA,
              Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = CoupleOperands(Age1, Age2, PayMode, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2,
                                    COLA, ValuationDate);
    o.term[kPaid] = &YearsInsured;
    return RunBody(f.term, o, request, 0, result);
}

CXlOper* DeferredCover(const TwoLifeForms& f, CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg PayMode,
                       Arg InterestRate, Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption,
                       Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = CoupleOperands(Age1, Age2, PayMode, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2,
                                    COLA, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    return RunBody(f.deferred, o, request, code, result);
}

CXlOper* DeferredTerm(const TwoLifeForms& f, CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred,
                      Arg YearsInsured, Arg PayMode, Arg InterestRate, Arg TableName1, Arg TableName2,
                      Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg ValuationDate,
                      Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = CoupleOperands(Age1, Age2, PayMode, InterestRate, TableName1, TableName2, SelectAge1, SelectAge2,
                                    COLA, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kPaid] = &YearsInsured;
    return RunBody(f.deferredTerm, o, request, code, result);
}

}  // namespace

CXlOper* AAxImpl(CXlOper& result, Arg Age, Arg PayMode, Arg InterestRate, Arg TableName, Arg SelectAge, Arg COLA,
                 Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    const BodyOperands o = LifeOperands(Age, PayMode, InterestRate, TableName, SelectAge, COLA, ValuationDate);
    return RunBody(kAAx, o, request, 0, result);
}

CXlOper* AAxnImpl(CXlOper& result, Arg Age, Arg YearsInsured, Arg PayMode, Arg InterestRate, Arg TableName,
                  Arg SelectAge, Arg COLA, Arg ValuationDate, Arg Request) {
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, PayMode, InterestRate, TableName, SelectAge, COLA, ValuationDate);
    o.term[kPaid] = &YearsInsured;
    return RunBody(kAAxn, o, request, 0, result);
}

CXlOper* nAAxImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg PayMode, Arg InterestRate, Arg TableName,
                  Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg ValuationDate, Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, PayMode, InterestRate, TableName, SelectAge, COLA, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    return RunBody(kNAAx, o, request, code, result);
}

CXlOper* mnAAxImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg YearsInsured, Arg PayMode, Arg InterestRate,
                   Arg TableName, Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg ValuationDate,
                   Arg Request) {
    const std::int16_t code = DeferralCodeOption(DeferredMortalityAssumption);
    const std::int16_t request = RequestOption(Request);
    BodyOperands o = LifeOperands(Age, PayMode, InterestRate, TableName, SelectAge, COLA, ValuationDate);
    o.term[kDeferred] = &YearsDeferred;
    o.term[kPaid] = &YearsInsured;
    return RunBody(kMnAAx, o, request, code, result);
}

#define QN_TWO_LIFE_INSURANCE(forms, whole, term, deferred, deferredTerm)                                            \
    CXlOper* whole(CXlOper& result, Arg Age1, Arg Age2, Arg PayMode, Arg InterestRate, Arg TableName1,               \
                   Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg ValuationDate, Arg Request) {       \
        return Whole(forms, result, Age1, Age2, PayMode, InterestRate, TableName1, TableName2, SelectAge1,           \
                     SelectAge2, COLA, ValuationDate, Request);                                                      \
    }                                                                                                                \
    CXlOper* term(CXlOper& result, Arg Age1, Arg Age2, Arg YearsInsured, Arg PayMode, Arg InterestRate,              \
                  Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg ValuationDate,       \
                  Arg Request) {                                                                                     \
        return Term(forms, result, Age1, Age2, YearsInsured, PayMode, InterestRate, TableName1, TableName2,          \
                    SelectAge1, SelectAge2, COLA, ValuationDate, Request);                                           \
    }                                                                                                                \
    CXlOper* deferred(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg PayMode, Arg InterestRate,         \
                      Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1,               \
                      Arg SelectAge2, Arg COLA, Arg ValuationDate, Arg Request) {                                    \
        return DeferredCover(forms, result, Age1, Age2, YearsDeferred, PayMode, InterestRate, TableName1,            \
                             TableName2, DeferredMortalityAssumption, SelectAge1, SelectAge2, COLA, ValuationDate,   \
                             Request);                                                                               \
    }                                                                                                                \
    CXlOper* deferredTerm(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsInsured, Arg PayMode,     \
                          Arg InterestRate, Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption,         \
                          Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg ValuationDate, Arg Request) {                \
        return DeferredTerm(forms, result, Age1, Age2, YearsDeferred, YearsInsured, PayMode, InterestRate,           \
                            TableName1, TableName2, DeferredMortalityAssumption, SelectAge1, SelectAge2, COLA,       \
                            ValuationDate, Request);                                                                 \
    }

QN_TWO_LIFE_INSURANCE(kJoint, AAxyImpl, AAxynImpl, nAAxyImpl, mnAAxyImpl)
QN_TWO_LIFE_INSURANCE(kLastSurvivor, LSIImpl, LSInImpl, nLSIImpl, mnLSIImpl)
#undef QN_TWO_LIFE_INSURANCE

}  // namespace qn::worksheet::annuity

QN_WORKSHEET_FUNCTION(AAx, qn::worksheet::annuity::kAAxRow, qn::worksheet::annuity::AAxImpl)
QN_WORKSHEET_FUNCTION(AAxn, qn::worksheet::annuity::kAAxnRow, qn::worksheet::annuity::AAxnImpl)
QN_WORKSHEET_FUNCTION(nAAx, qn::worksheet::annuity::kNAAxRow, qn::worksheet::annuity::nAAxImpl)
QN_WORKSHEET_FUNCTION(mnAAx, qn::worksheet::annuity::kMnAAxRow, qn::worksheet::annuity::mnAAxImpl)
QN_WORKSHEET_FUNCTION(AAxy, qn::worksheet::annuity::kAAxyRow, qn::worksheet::annuity::AAxyImpl)
QN_WORKSHEET_FUNCTION(AAxyn, qn::worksheet::annuity::kAAxynRow, qn::worksheet::annuity::AAxynImpl)
QN_WORKSHEET_FUNCTION(nAAxy, qn::worksheet::annuity::kNAAxyRow, qn::worksheet::annuity::nAAxyImpl)
QN_WORKSHEET_FUNCTION(mnAAxy, qn::worksheet::annuity::kMnAAxyRow, qn::worksheet::annuity::mnAAxyImpl)
QN_WORKSHEET_FUNCTION(LSI, qn::worksheet::annuity::kLSIRow, qn::worksheet::annuity::LSIImpl)
QN_WORKSHEET_FUNCTION(LSIn, qn::worksheet::annuity::kLSInRow, qn::worksheet::annuity::LSInImpl)
QN_WORKSHEET_FUNCTION(nLSI, qn::worksheet::annuity::kNLSIRow, qn::worksheet::annuity::nLSIImpl)
QN_WORKSHEET_FUNCTION(mnLSI, qn::worksheet::annuity::kMnLSIRow, qn::worksheet::annuity::mnLSIImpl)
