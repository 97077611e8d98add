#include "valuation/projection/liability_records.h"

#include "valuation/model/tree_release.h"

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

liability_figures figures_of(const liability_totals& totals) {
    return {totals.pvfb.sum,
            totals.ean_accrued_liability.sum,
            totals.ean_normal_cost.sum,
            totals.puc_accrued_liability.sum,
            totals.puc_normal_cost.sum,
            totals.expected_payments.sum,
            totals.expected_endpoint_ean_liability.sum,
            totals.expected_endpoint_puc_liability.sum};
}

std::string table_fallback_warning(std::int64_t count) {
    return table_fallback_warning_head + std::to_string(count) + table_fallback_warning_tail;
}

namespace {

// The liability object of the figures, its members appended in order into
// reserved room: the keys are known distinct, so no look-up.
json liability_object(const liability_figures& figures) {
    json out = object_with_room(figures.size());
    const tree_release_on_failure release_out(out);
    json_member_sink sink(out.get_ref<json::object_t&>());
    emit_liability_members(sink, figures);
    return out;
}

} // namespace

void json_member_sink::liabilities(std::string_view name, const liability_figures& figures) {
    json object = liability_object(figures);
    const tree_release_on_failure release_object(object);
    members_.emplace_back(std::string(name), std::move(object));
}

void json_member_sink::warnings(std::string_view name, bool unextinguished_exposure,
                                std::int64_t table_fallback_count) {
    json list = json::array();
    const tree_release_on_failure release_list(list);
    json_warning_sink sink(list);
    emit_warnings(sink, unextinguished_exposure, table_fallback_count);
    members_.emplace_back(std::string(name), std::move(list));
}

json write_liabilities(const liability_totals& totals) {
    return liability_object(figures_of(totals));
}

} // namespace zrval::projection
