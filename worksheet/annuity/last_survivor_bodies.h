#pragma once
// Bodies of the last-survivor annuity functions: paid while at least one of
// two lives survives, with a share continuing to each survivor.
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::annuity {

using Arg = const CXlOper&;

CXlOper* LSAImpl(CXlOper& result, Arg Age1, Arg Age2, Arg PPY, Arg ContinueTo1, Arg ContinueTo2, Arg InterestRate,
                 Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate,
                 Arg ValuationDate, Arg Request);
CXlOper* LSAnImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsPaid, Arg PPY, Arg ContinueTo1, Arg ContinueTo2,
                  Arg InterestRate, Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA,
                  Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* LSAcImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsCertain, Arg PPY, Arg ContinueTo1, Arg ContinueTo2,
                  Arg InterestRate, Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA,
                  Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* LSAncImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsCertain, Arg YearsPaid, Arg PPY, Arg ContinueTo1,
                   Arg ContinueTo2, Arg InterestRate, Arg TableName1, Arg TableName2, Arg SelectAge1,
                   Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* nLSAImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg PPY, Arg ContinueTo1, Arg ContinueTo2,
                  Arg InterestRate, Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1,
                  Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* nLSAcImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsCertain, Arg PPY,
                   Arg ContinueTo1, Arg ContinueTo2, Arg InterestRate, Arg TableName1, Arg TableName2,
                   Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate,
                   Arg ValuationDate, Arg Request);
CXlOper* mnLSAImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsPaid, Arg PPY, Arg ContinueTo1,
                   Arg ContinueTo2, Arg InterestRate, Arg TableName1, Arg TableName2,
                   Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate,
                   Arg ValuationDate, Arg Request);
CXlOper* mnLSAcImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsCertain, Arg YearsPaid, Arg PPY,
                    Arg ContinueTo1, Arg ContinueTo2, Arg InterestRate, Arg TableName1, Arg TableName2,
                    Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate,
                    Arg ValuationDate, Arg Request);

}  // namespace qn::worksheet::annuity
