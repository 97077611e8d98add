// The "sensitivity" operation: a project request run once as given and once
// per scenario with the discount rate, every salary growth and every benefit
// trend shifted, each scenario reported beside its difference from the base.
#include <set>
#include <stdexcept>
#include <string>

#include "valuation/model/result_tree.h"
#include "valuation/request/operation_project.h"

namespace zrval::projection {

json run_sensitivity(const json& request) {
    tree_root result;
    run_sensitivity(request, result.tree());
    return result.take();
}

void run_sensitivity(const json& request, json& result) {
    // Every run copies or builds a whole population's tree; each lives under
    // a root of its own and is taken apart when done with (result_tree.h).
    // Each copy has room for the one member a run may add to an object of
    // it ("traceParticipant", a benefit's "annualTrend").
    tree_root base;
    copy_tree(base.tree(), request.at("base"), 1);
    if (require_text_member(base.tree(), "operation") != "project") {
        throw std::invalid_argument("Sensitivity base must be a project request.");
    }
    // No run of a sensitivity request writes trace rows.
    base.tree()["traceParticipant"] = "";
    // Only the summaries are reported: no participant's result is kept.
    monthly_rows unused_rows;
    unused_rows.summaries_only = true;
    tree_root baseline;
    run_project(base.tree(), baseline.tree(), &unused_rows);
    const json& baseline_summary = baseline.tree().at("summary");

    const json& scenarios = request.at("scenarios");
    if (!scenarios.is_array() || scenarios.empty() || scenarios.size() > 10) {
        throw std::invalid_argument("Provide 1..10 sensitivity scenarios.");
    }

    object_builder out(result, 3);
    json& baseline_out = out.add("baseline");
    json& entries = out.add("scenarios");
    json& interpretation = out.add("interpretation");
    entries = json::array();
    std::set<std::string, std::less<>> seen;
    for (const json& scenario : scenarios) {
        require_object_keys(scenario, {"id", "discountShift", "salaryGrowthShift", "trendShift"});
        const std::string& id = require_text_member(scenario, "id");
        if (!seen.insert(id).second) throw std::invalid_argument("Duplicate sensitivity ID.");

        tree_root shifted;
        copy_tree(shifted.tree(), base.tree(), 1);
        json& basis = shifted.tree().at("basis");
        const double rate = read_finite_number(base.tree().at("basis"), "discountRate");
        basis["discountRate"] = rate + read_finite_number(scenario, "discountShift");
        const auto curve = basis.find("yieldCurve");
        if (curve != basis.end() && !(curve->is_string() && curve->get_ref<const std::string&>().empty())) {
            throw std::invalid_argument("Flat-rate sensitivity cannot silently override a yield curve.");
        }
        for (json& participant : shifted.tree().at("participants")) {
            const double growth = read_finite_number(participant, "salaryGrowth");
            participant["salaryGrowth"] = growth + read_finite_number(scenario, "salaryGrowthShift");
            for (json& benefit : participant.at("benefits")) {
                const double trend = read_number_or(benefit, "annualTrend", 0.0);
                benefit["annualTrend"] = trend + read_finite_number(scenario, "trendShift");
            }
        }

        monthly_rows scenario_rows;
        scenario_rows.summaries_only = true;
        tree_root scenario_result;
        run_project(shifted.tree(), scenario_result.tree(), &scenario_rows);
        const json& summary = scenario_result.tree().at("summary");
        // The summaries are all scalars, which the library's copy may copy.
        object_builder entry(entries.emplace_back(), 4);
        entry.add("id", id);
        entry.add("summary", summary);
        json& delta = entry.add("delta");
        delta = json::object();
        for (const auto& figure : summary.items()) {
            delta[figure.key()] = figure.value().get<double>() - baseline_summary.at(figure.key()).get<double>();
        }
        entry.add("warningCount", scenario_result.tree().at("warningCount"));
    }

    baseline_out = baseline_summary;
    interpretation =
        "Independent one-factor/scenario differences are not additive; use gainLoss for sequential attribution.";
}

} // namespace zrval::projection
