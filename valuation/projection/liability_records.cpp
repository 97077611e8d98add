#include "valuation/projection/liability_records.h"

namespace zrval::projection {

void add_liability_totals(liability_totals& into, const liability_totals& from) {
    compensated_add(into.pvfb, from.pvfb.sum);
    compensated_add(into.ean_accrued_liability, from.ean_accrued_liability.sum);
    compensated_add(into.ean_normal_cost, from.ean_normal_cost.sum);
    compensated_add(into.puc_accrued_liability, from.puc_accrued_liability.sum);
    compensated_add(into.puc_normal_cost, from.puc_normal_cost.sum);
    compensated_add(into.expected_payments, from.expected_payments.sum);
    compensated_add(into.expected_endpoint_ean_liability, from.expected_endpoint_ean_liability.sum);
    compensated_add(into.expected_endpoint_puc_liability, from.expected_endpoint_puc_liability.sum);
}

json write_liabilities(const liability_totals& totals) {
    // Room for the two members a benefit's result adds.
    json out = json::object();
    out.get_ref<json::object_t&>().reserve(10);
    out["pvfb"] = totals.pvfb.sum;
    out["eanAccruedLiability"] = totals.ean_accrued_liability.sum;
    out["eanNormalCost"] = totals.ean_normal_cost.sum;
    out["pucAccruedLiability"] = totals.puc_accrued_liability.sum;
    out["pucNormalCost"] = totals.puc_normal_cost.sum;
    out["expectedPayments"] = totals.expected_payments.sum;
    out["expectedEndpointEanLiability"] = totals.expected_endpoint_ean_liability.sum;
    out["expectedEndpointPucLiability"] = totals.expected_endpoint_puc_liability.sum;
    return out;
}

} // namespace zrval::projection
