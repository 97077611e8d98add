/*
 * Adds a benefit's eight running liability sums into a participant's, reads them out as the eight
 * figures, and writes those figures and the participant's warnings as JSON through the shared
 * member emitters. write_liabilities goes from totals to figures to the JSON object in that order.
 */
#include "valuation/projection/liability_records.h"

#include "valuation/model/result_tree.h"

namespace zrval::projection {

void add_liability_totals(liability_totals& into, const liability_totals& from) {
    // Only the running sum of `from` is added, so into's compensation term reflects its own
    // additions.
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
    // The order here must match liability_figure_names, which names figures by position.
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
    // A count of 3 gives "Formula table fallback used 3 times."
    return table_fallback_warning_head + std::to_string(count) + table_fallback_warning_tail;
}

namespace {

// The liability object of the figures, written in `place`.
void write_liability_object(json& place, const liability_figures& figures) {
    // The room is eight, one for each number call that emit_liability_members makes.
    object_builder object(place, liability_figure_names.size());
    json_member_sink sink(object);
    emit_liability_members(sink, figures);
}

} // namespace

void json_member_sink::liabilities(std::string_view name, const liability_figures& figures) {
    write_liability_object(object_.add(name), figures);
}

void json_member_sink::warnings(std::string_view name, bool unextinguished_exposure,
                                std::int64_t table_fallback_count) {
    json& list = object_.add(name);
    // The place is made an empty array first, so it ends with zero, one or two warnings.
    list = json::array();
    json_warning_sink sink(list);
    emit_warnings(sink, unextinguished_exposure, table_fallback_count);
}

void write_liabilities(json& place, const liability_totals& totals) {
    write_liability_object(place, figures_of(totals));
}

json write_liabilities(const liability_totals& totals) {
    tree_root object;
    // The object is built inside tree_root and then handed out whole by take.
    write_liabilities(object.tree(), totals);
    return object.take();
}

} // namespace zrval::projection
