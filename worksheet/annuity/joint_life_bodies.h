#pragma once
// Bodies of the joint-life annuity functions (paid while both lives survive)
// and the joint pure endowment.
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::annuity {

using Arg = const CXlOper&;

CXlOper* nExyImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsToPayment, Arg InterestRate, Arg TableName1,
                  Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA,
                  Arg ValuationDate, Arg Request);
CXlOper* axyImpl(CXlOper& result, Arg Age1, Arg Age2, Arg PPY, Arg InterestRate, Arg TableName1, Arg TableName2,
                 Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* naxyImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg PPY, Arg InterestRate, Arg TableName1,
                  Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2, Arg COLA,
                  Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* axynImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsPaid, Arg PPY, Arg InterestRate, Arg TableName1,
                  Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate,
                  Arg Request);
CXlOper* mnaxyImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsPaid, Arg PPY, Arg InterestRate,
                   Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1, Arg SelectAge2,
                   Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* axycImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsCertain, Arg PPY, Arg InterestRate, Arg TableName1,
                  Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate,
                  Arg Request);
CXlOper* axyncImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsCertain, Arg YearsPaid, Arg PPY, Arg InterestRate,
                   Arg TableName1, Arg TableName2, Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate,
                   Arg ValuationDate, Arg Request);
CXlOper* naxycImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsCertain, Arg PPY,
                   Arg InterestRate, Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption, Arg SelectAge1,
                   Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request);
CXlOper* mnaxycImpl(CXlOper& result, Arg Age1, Arg Age2, Arg YearsDeferred, Arg YearsCertain, Arg YearsPaid, Arg PPY,
                    Arg InterestRate, Arg TableName1, Arg TableName2, Arg DeferredMortalityAssumption,
                    Arg SelectAge1, Arg SelectAge2, Arg COLA, Arg IsImmediate, Arg ValuationDate, Arg Request);

}  // namespace qn::worksheet::annuity
