/*
 * Turns request JSON into the plain inputs the kernels take. A table snapshot is read member by
 * member and then proved by one trial lookup; read_table_snapshots gathers the snapshots into a
 * table_set under unique ids and adds each one's axis. The participant rate-table and
 * mortality-improvement readers catch std::invalid_argument and store its message in the result
 * instead of throwing, so a bad member fails only when the value is used. Medical cost inputs are
 * read in a fixed order, with two factors optionally supplied by the caller.
 */
#include "valuation/model/kernel_inputs.h"

#include <stdexcept>
#include <string>

namespace zrval::projection {

namespace {

interpolation_mode read_interpolation(const json& word_value) {
    // get<std::string> throws the library's type error for a non-text value. Matching is exact and
    // case-sensitive.
    const std::string word = word_value.get<std::string>();
    if (word == "Exact") return interpolation_mode::exact;
    if (word == "Step") return interpolation_mode::step;
    if (word == "Linear") return interpolation_mode::linear;
    if (word == "Compound") return interpolation_mode::compound;
    throw std::invalid_argument("Unknown interpolation: " + echo_text(word));
}

boundary_policy read_boundary(const json& word_value) {
    const std::string word = word_value.get<std::string>();
    if (word == "Error") return boundary_policy::error;
    if (word == "Hold") return boundary_policy::hold;
    throw std::invalid_argument("Unknown table boundary policy.");
}

} // namespace

table_snapshot read_table_snapshot(const json& snapshot) {
    // id, label, axis and sourceHash are not read here; the caller reads id and axis.
    require_object_keys(snapshot,
                        {"id", "label", "axis", "keys", "values", "interpolation", "boundary", "sourceHash"});
    table_snapshot table;
    // Both arrays share the max_table_points cap, so each may hold at most that many numbers.
    table.keys = read_number_array(snapshot, "keys", max_table_points);
    table.values = read_number_array(snapshot, "values", max_table_points);

    // Both words are optional; when one is absent, the table_snapshot default stands.
    const auto interpolation = snapshot.find("interpolation");
    if (interpolation != snapshot.end()) table.interpolation = read_interpolation(*interpolation);
    const auto boundary = snapshot.find("boundary");
    if (boundary != snapshot.end()) table.boundary = read_boundary(*boundary);
    // This check comes after the two words are read, so a bad interpolation or boundary word is
    // reported even for an empty table.
    if (table.keys.empty()) throw std::invalid_argument("Empty table.");
    // One lookup applies every table rule to the snapshot as read.
    table_lookup(table, table.keys.front());
    return table;
}

table_set read_table_snapshots(const json& request) {
    const json& tables = request.at("tables");
    // An empty array is accepted and gives an empty set.
    if (!tables.is_array() || tables.size() > max_table_snapshots) {
        throw std::invalid_argument("Tables must be an array of at most 1000 snapshots.");
    }
    table_set set;
    for (const json& element : tables) {
        // The id is checked before the snapshot is read, so a duplicate id fails without reading
        // that snapshot's values.
        const json& id = element.at("id");
        if (!id.is_string()) throw std::invalid_argument("id must be text.");
        const std::string& name = id.get_ref<const std::string&>();
        // An id of 161 characters fails, as do an empty id and a repeated one.
        if (name.empty() || name.size() > 160 || set.contains(name)) {
            throw std::invalid_argument("Table IDs must be nonempty and unique.");
        }
        table_snapshot table = read_table_snapshot(element);
        // The axis is read after the snapshot passes its checks, because read_table_snapshot
        // leaves it empty.
        table.axis = read_enum_text(element, "axis", {"Age", "Service", "Year", "Duration"}, "");
        set.insert(name, std::move(table));
    }
    return set;
}

namespace {

// The member of that name, or null when the object lacks it.
const json* member_or_null(const json& object, std::string_view name) {
    const auto found = object.find(name);
    return found != object.end() ? &*found : nullptr;
}

} // namespace

participant_rate_table read_participant_rate_table(const json& participant, std::string_view member) {
    return read_participant_rate_table(member_or_null(participant, member), member);
}

participant_rate_table read_participant_rate_table(const json* value, std::string_view member) {
    participant_rate_table table;
    // An absent member gives a table with neither an id nor a failure.
    if (value == nullptr) return table;
    // Only std::invalid_argument is caught; any other exception propagates to the caller.
    try {
        table.id = require_text_value(*value, member);
    } catch (const std::invalid_argument& failure) {
        // The message text is copied, so it outlives the caught exception.
        table.failure = failure.what();
    }
    return table;
}

mortality_improvement_terms read_mortality_improvement(const json& participant) {
    return read_mortality_improvement(member_or_null(participant, "mortalityImprovement"),
                                      member_or_null(participant, "mortalityBaseYear"));
}

mortality_improvement_terms read_mortality_improvement(const json* improvement, const json* base_year) {
    mortality_improvement_terms terms;
    try {
        // Both members are read in one try block, so a bad improvement stops the read before the
        // base year. The base year must lie in 1..9999.
        if (improvement != nullptr) terms.improvement = read_finite_value(*improvement, "mortalityImprovement");
        if (base_year != nullptr) terms.base_year = read_int_value_in_range(*base_year, "mortalityBaseYear", 1, 9999);
    } catch (const std::invalid_argument& failure) {
        terms.failure = failure.what();
    }
    return terms;
}

medical_cost_inputs read_medical_cost_inputs(const json& block, const medical_cost_factors* factors) {
    medical_cost_inputs in;
    // at() throws when capEnabled is absent, and because it is read first, that failure comes
    // before any number check.
    in.cap_enabled = block.at("capEnabled").get<bool>(); // the library's type error for a non-boolean
    in.employer_cap = read_finite_number(block, "employerCap");
    in.employer_share = read_finite_number(block, "employerShare");
    // With factors given, the block's trendFactor and ageFactor members are never read, so the
    // block may lack them.
    in.trend_factor = factors ? factors->trend : read_finite_number(block, "trendFactor");
    in.administration_load = read_finite_number(block, "administrationLoad");
    in.calibration = read_finite_number(block, "calibration");
    in.age_factor = factors ? factors->age : read_finite_number(block, "ageFactor");
    in.contribution = read_finite_number(block, "contribution");
    in.claims = read_finite_number(block, "claims");
    in.premium = read_finite_number(block, "premium");
    return in;
}

} // namespace zrval::projection
