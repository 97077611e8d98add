#pragma once
// Bodies of the service-table function and the valuation service-table
// command.
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::life {

CXlOper* qnServiceTableImpl(CXlOper& result, const CXlOper& InputRange, const CXlOper& ValuationDate,
                            const CXlOper& DOBorValAge, const CXlOper& DOHorHireAge, const CXlOper& Gender,
                            const CXlOper& DecrementTiming, const CXlOper& TypeOfTables,
                            const CXlOper& DelayDecrements, const CXlOper& UniformRand, const CXlOper& Request,
                            const CXlOper& DecrementModelSize);
CXlOper* qnValSvcTbl2Impl(CXlOper& result, const CXlOper& TableGrid, short TableGridRows, const CXlOper& Tables,
                          const CXlOper& RetEligLbls, const CXlOper& ValDates, short DecrementTiming,
                          short TypeOfTables, short Request);

}  // namespace qn::worksheet::life
