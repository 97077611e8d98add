#pragma once
// The three shapes of the service table's result: the decrements as
// columns, as rows, or the full working table for checking.
#include <optional>

#include "platform/toolkit/xloper.h"
#include "worksheet/life/service_table_inputs.h"
#include "worksheet/life/service_table_model.h"

namespace qn::worksheet::life {

enum ServiceLayout : unsigned short { kInColumns = 0, kInRows = 1, kCheckingTable = 2 };

struct ServiceLayoutInput {
    const ServiceRequest& request;
    const ServiceTable& table;
    const std::optional<MonteCarloPick>& pick;
    unsigned short layout = kInColumns;
    int spacing = 1;           // 1..128
    int callerRows = 1, callerColumns = 1;
};

// Writes the whole result array; throws the toolkit's exceptions only.
void qnWriteServiceLayout(CXlOper& result, const ServiceLayoutInput& input);

}  // namespace qn::worksheet::life
