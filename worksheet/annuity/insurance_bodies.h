#pragma once
// Bodies of the insurance functions: the net single premium of 1 paid at
// the end of the part of the year (PayMode) in which the insured death
// occurs: of one life, the first of two deaths, or the second.
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::annuity {

using Arg = const CXlOper&;

CXlOper* AAxImpl(CXlOper& result, Arg Age, Arg PayMode, Arg InterestRate, Arg TableName, Arg SelectAge, Arg COLA,
                 Arg ValuationDate, Arg Request);
CXlOper* AAxnImpl(CXlOper& result, Arg Age, Arg YearsInsured, Arg PayMode, Arg InterestRate, Arg TableName,
                  Arg SelectAge, Arg COLA, Arg ValuationDate, Arg Request);
CXlOper* nAAxImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg PayMode, Arg InterestRate, Arg TableName,
                  Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg ValuationDate, Arg Request);
CXlOper* mnAAxImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg YearsInsured, Arg PayMode, Arg InterestRate,
                   Arg TableName, Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg ValuationDate,
                   Arg Request);

// The joint-life (first death) and last-survivor (second death) forms take
// the same arguments.
#define QN_TWO_LIFE_INSURANCE(whole, term, deferred, deferredTerm)                                                 \
    CXlOper* whole(CXlOper& result, Arg Age1, Arg Age2, Arg PayMode, Arg InterestRate, Arg TableName1,              \
                   Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg ValuationDate, Arg Request);       \
    CXlOper* term(CXlOper& result, Arg Age1, Arg Age2, Arg YearsInsured, Arg PayMode, Arg InterestRate,             \
                  Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg ValuationDate,      \
                  Arg Request);                                                                                     \
    CXlOper* deferred(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg PayMode, Arg InterestRate,        \
                      Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1,              \
                      Arg SelectAge2, Arg COLA, Arg ValuationDate, Arg Request);                                    \
    CXlOper* deferredTerm(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsInsured, Arg PayMode,    \
                          Arg InterestRate, Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption,        \
                          Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg ValuationDate, Arg Request);

QN_TWO_LIFE_INSURANCE(AAxyImpl, AAxynImpl, nAAxyImpl, mnAAxyImpl)
QN_TWO_LIFE_INSURANCE(LSIImpl, LSInImpl, nLSIImpl, mnLSIImpl)
#undef QN_TWO_LIFE_INSURANCE

}  // namespace qn::worksheet::annuity
