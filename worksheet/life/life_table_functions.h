#pragma once
// Bodies of the life-table value functions: single values of a mortality
// table named by text (a stored table or a table expression), computed by
// the core through the bound entry points.
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::life {

CXlOper* qxImpl(CXlOper& result, const CXlOper& Age, const CXlOper& TableName, const CXlOper& SelectAge);
CXlOper* lxImpl(CXlOper& result, const CXlOper& Age, const CXlOper& TableName, const CXlOper& SelectAge);
CXlOper* tpxImpl(CXlOper& result, const CXlOper& Age, const CXlOper& Years, const CXlOper& TableName,
                 const CXlOper& SelectAge, const CXlOper& Request);
CXlOper* tqxImpl(CXlOper& result, const CXlOper& Age, const CXlOper& Years, const CXlOper& TableName,
                 const CXlOper& SelectAge);
CXlOper* tpqxImpl(CXlOper& result, const CXlOper& Age, const CXlOper& Years, const CXlOper& TableName,
                  const CXlOper& SelectAge);
CXlOper* LifeExpImpl(CXlOper& result, const CXlOper& Age, const CXlOper& TableName, const CXlOper& SelectAge);

CXlOper* lxyImpl(CXlOper& result, const CXlOper& Age1, const CXlOper& Age2, const CXlOper& TableName1,
                 const CXlOper& TableName2, const CXlOper& SelectAge1, const CXlOper& SelectAge2);
CXlOper* tpxyImpl(CXlOper& result, const CXlOper& Age1, const CXlOper& Age2, const CXlOper& Years,
                  const CXlOper& TableName1, const CXlOper& TableName2, const CXlOper& SelectAge1,
                  const CXlOper& SelectAge2);
CXlOper* tqxyImpl(CXlOper& result, const CXlOper& Age1, const CXlOper& Age2, const CXlOper& Years,
                  const CXlOper& TableName1, const CXlOper& TableName2, const CXlOper& SelectAge1,
                  const CXlOper& SelectAge2);
CXlOper* tpqxyImpl(CXlOper& result, const CXlOper& Age1, const CXlOper& Age2, const CXlOper& Years,
                   const CXlOper& TableName1, const CXlOper& TableName2, const CXlOper& SelectAge1,
                   const CXlOper& SelectAge2);
CXlOper* JointLifeExpImpl(CXlOper& result, const CXlOper& Age1, const CXlOper& Age2, const CXlOper& TableName1,
                          const CXlOper& TableName2, const CXlOper& SelectAge1, const CXlOper& SelectAge2);

// What a joint function shows for the core's answer: false (#VALUE!) for
// the failure value and for any negative answer (a code of one of the
// lives, never a joint value); a probability also above 1 (two codes
// multiplied by an older core).
bool JointValueShown(double value, bool isProbability) noexcept;

}  // namespace qn::worksheet::life
