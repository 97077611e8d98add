// The entries of the life-table and service-table functions: one line each,
// both interfaces over the shared call frame.
#include "addin/worksheet_entry.h"
#include "worksheet/life/life_table_functions.h"
#include "worksheet/life/population_rows.h"
#include "worksheet/life/service_table_functions.h"

namespace p = qn::worksheet::life;
namespace l = qn::worksheet::life;

QN_WORKSHEET_FUNCTION(qx, p::kQxRow, l::qxImpl)
QN_WORKSHEET_FUNCTION(lx, p::kLxRow, l::lxImpl)
QN_WORKSHEET_FUNCTION(tpx, p::kTpxRow, l::tpxImpl)
QN_WORKSHEET_FUNCTION(tqx, p::kTqxRow, l::tqxImpl)
QN_WORKSHEET_FUNCTION(tpqx, p::kTpqxRow, l::tpqxImpl)
QN_WORKSHEET_FUNCTION(LifeExp, p::kLifeExpRow, l::LifeExpImpl)
QN_WORKSHEET_FUNCTION(lxy, p::kLxyRow, l::lxyImpl)
QN_WORKSHEET_FUNCTION(tpxy, p::kTpxyRow, l::tpxyImpl)
QN_WORKSHEET_FUNCTION(tqxy, p::kTqxyRow, l::tqxyImpl)
QN_WORKSHEET_FUNCTION(tpqxy, p::kTpqxyRow, l::tpqxyImpl)
QN_WORKSHEET_FUNCTION(JointLifeExp, p::kJointLifeExpRow, l::JointLifeExpImpl)
QN_WORKSHEET_FUNCTION(qnServiceTable, p::kQnServiceTableRow, l::qnServiceTableImpl)
QN_WORKSHEET_FUNCTION(qnValSvcTbl2, p::kQnValSvcTbl2Row, l::qnValSvcTbl2Impl)
