// Placeholders for the service-table bodies, which are not built yet: their
// rows are not registered, so Excel never calls these.
#include "worksheet/life/service_table_functions.h"

namespace qn::worksheet::life {

CXlOper* qnServiceTableImpl(CXlOper&, const CXlOper&, const CXlOper&, const CXlOper&, const CXlOper&,
                            const CXlOper&, const CXlOper&, const CXlOper&, const CXlOper&, const CXlOper&,
                            const CXlOper&, const CXlOper&) {
    return CXlOper::RetError(xlerrNA);
}

CXlOper* qnValSvcTbl2Impl(CXlOper&, const CXlOper&, short, const CXlOper&, const CXlOper&, const CXlOper&, short,
                          short, short) {
    return CXlOper::RetError(xlerrNA);
}

}  // namespace qn::worksheet::life
