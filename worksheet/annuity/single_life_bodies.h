#pragma once
// Bodies of the single-life annuity functions and the pure endowment.
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::annuity {

using Arg = const CXlOper&;

CXlOper* nExImpl(CXlOper& result, Arg Age, Arg YearsToPayment, Arg InterestRate, Arg TableName,
                 Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg ValuationDate, Arg Request);
CXlOper* axImpl(CXlOper& result, Arg Age, Arg PPY, Arg InterestRate, Arg TableName, Arg SelectAge, Arg COLA,
                Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* axnImpl(CXlOper& result, Arg Age, Arg YearsPaid, Arg PPY, Arg InterestRate, Arg TableName, Arg SelectAge,
                 Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* naxImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg PPY, Arg InterestRate, Arg TableName,
                 Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg IsImmediate, Arg ValuationDate,
                 Arg Request);
CXlOper* mnaxImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg YearsPaid, Arg PPY, Arg InterestRate,
                  Arg TableName, Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg IsImmediate,
                  Arg ValuationDate, Arg Request);
CXlOper* axcImpl(CXlOper& result, Arg Age, Arg YearsCertain, Arg PPY, Arg InterestRate, Arg TableName,
                 Arg SelectAge, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* axncImpl(CXlOper& result, Arg Age, Arg YearsCertain, Arg YearsPaid, Arg PPY, Arg InterestRate,
                  Arg TableName, Arg SelectAge, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* naxcImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg YearsCertain, Arg PPY, Arg InterestRate,
                  Arg TableName, Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA, Arg IsImmediate,
                  Arg ValuationDate, Arg Request);
CXlOper* mnaxcImpl(CXlOper& result, Arg Age, Arg YearsDeferred, Arg YearsCertain, Arg YearsPaid, Arg PPY,
                   Arg InterestRate, Arg TableName, Arg DeferredMortalityAssumption, Arg SelectAge, Arg COLA,
                   Arg IsImmediate, Arg ValuationDate, Arg Request);

}  // namespace qn::worksheet::annuity
