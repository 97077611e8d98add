// The "sensitivity" operation: a project request run once as given and once
// per scenario with the discount rate, every salary growth and every benefit
// trend shifted, each scenario reported beside its difference from the base.
#include <set>
#include <stdexcept>
#include <string>

#include "valuation/model/tree_release.h"
#include "valuation/request/operation_project.h"

namespace zrval::projection {

void run_sensitivity(const json& request, json& result) {
    result = run_sensitivity(request);
}

json run_sensitivity(const json& request) {
    // Every run copies or builds a whole population's tree; each is taken
    // apart from its leaves up when done with.
    // Each copy has room for the one member a run may add to an object of
    // it ("traceParticipant", a benefit's "annualTrend").
    json base = copy_tree(request.at("base"), 1);
    const tree_release release_base(base);
    if (require_text_member(base, "operation") != "project") {
        throw std::invalid_argument("Sensitivity base must be a project request.");
    }
    // No run of a sensitivity request writes trace rows.
    base["traceParticipant"] = "";
    // Only the summaries are reported: no participant's result is kept.
    monthly_rows unused_rows;
    unused_rows.summaries_only = true;
    json baseline = run_project(base, &unused_rows);
    const tree_release release_baseline(baseline);
    const json& baseline_summary = baseline.at("summary");

    const json& scenarios = request.at("scenarios");
    if (!scenarios.is_array() || scenarios.empty() || scenarios.size() > 10) {
        throw std::invalid_argument("Provide 1..10 sensitivity scenarios.");
    }

    std::set<std::string, std::less<>> seen;
    json entries = json::array();
    const tree_release_on_failure release_entries(entries);
    for (const json& scenario : scenarios) {
        require_object_keys(scenario, {"id", "discountShift", "salaryGrowthShift", "trendShift"});
        const std::string& id = require_text_member(scenario, "id");
        if (!seen.insert(id).second) throw std::invalid_argument("Duplicate sensitivity ID.");

        json shifted = copy_tree(base, 1);
        const tree_release release_shifted(shifted);
        json& basis = shifted.at("basis");
        const double rate = read_finite_number(base.at("basis"), "discountRate");
        basis["discountRate"] = rate + read_finite_number(scenario, "discountShift");
        const auto curve = basis.find("yieldCurve");
        if (curve != basis.end() && !(curve->is_string() && curve->get_ref<const std::string&>().empty())) {
            throw std::invalid_argument("Flat-rate sensitivity cannot silently override a yield curve.");
        }
        for (json& participant : shifted.at("participants")) {
            const double growth = read_finite_number(participant, "salaryGrowth");
            participant["salaryGrowth"] = growth + read_finite_number(scenario, "salaryGrowthShift");
            for (json& benefit : participant.at("benefits")) {
                const double trend = read_number_or(benefit, "annualTrend", 0.0);
                benefit["annualTrend"] = trend + read_finite_number(scenario, "trendShift");
            }
        }

        monthly_rows scenario_rows;
        scenario_rows.summaries_only = true;
        json result = run_project(shifted, &scenario_rows);
        const tree_release release_result(result);
        const json& summary = result.at("summary");
        json delta = json::object();
        const tree_release_on_failure release_delta(delta);
        for (const auto& figure : summary.items()) {
            delta[figure.key()] = figure.value().get<double>() - baseline_summary.at(figure.key()).get<double>();
        }
        json entry = object_with_room(4);
        const tree_release_on_failure release_entry(entry);
        entry["id"] = id;
        entry["summary"] = summary;
        entry["delta"].swap(delta);
        entry["warningCount"] = result.at("warningCount");
        entries.push_back(std::move(entry));
    }

    json out = object_with_room(3);
    const tree_release_on_failure release_out(out);
    out["baseline"] = baseline_summary;
    out["scenarios"].swap(entries);
    out["interpretation"] =
        "Independent one-factor/scenario differences are not additive; use gainLoss for sequential attribution.";
    return out;
}

} // namespace zrval::projection
