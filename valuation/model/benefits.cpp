/*
 * Reads one participant's benefit array into benefit_definitions. read_all checks the array's
 * size, supplies an empty schema when none is given, and calls read_benefit on each element in
 * array order. Each call also receives the definitions already read, so ids can be checked for
 * uniqueness. read_benefit reads members by their benefit_member index through a member_table,
 * rejects words and ranges it does not allow, and compiles the amount and eligibility formulas,
 * through the cache when one is given. The public entry points differ in where the array comes
 * from and in whether each definition copies its element or points into it.
 */
#include "valuation/model/benefits.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "valuation/formula/compile.h"
#include "valuation/kernels/guards.h"
#include "valuation/model/member_table.h"

namespace zrval::projection {

namespace {

// A trigger must equal one of these words exactly, letter case included.
constexpr std::string_view trigger_words[] = {"Retirement", "Termination", "Disability",
                                              "Death",      "InPayment",   "Survivor"};

// A benefit's members, by their place in kBenefitMembers.
enum benefit_member : std::size_t {
    // Each enumerator's value is the index of its name in kBenefitMembers, so both lists must
    // change together, or every later read picks the wrong member.
    b_id, b_label, b_recipient, b_kind, b_unit, b_payments_per_year, b_deferral_months, b_guarantee_months,
    b_coverage, b_participation, b_annual_lapse, b_triggers, b_formula_timing, b_amount, b_formula,
    b_medical_cost, b_eligibility_formula, b_minimum_age, b_minimum_service, b_minimum_points, b_annual_trend,
    b_stop_age
};
// There are 22 names, one for each enumerator from b_id through b_stop_age.
constexpr member_names kBenefitMembers(std::array<std::string_view, 22>{
    "id", "label", "recipient", "kind", "unit", "paymentsPerYear", "deferralMonths", "guaranteeMonths", "coverage",
    "participation", "annualLapse", "triggers", "formulaTiming", "amount", "formula", "medicalCost",
    "eligibilityFormula", "minimumAge", "minimumService", "minimumPoints", "annualTrend", "stopAge"});

// Reads the element into `out`, a fresh definition placed after `earlier`.
void read_benefit(const json& element, std::span<const benefit_definition> earlier, benefit_definition& out,
                  const std::shared_ptr<const formula::schema>& participant_schema, formula_cache* cache,
                  bool view_request) {
    const member_table members(element, kBenefitMembers);
    // A view keeps only the element's address, so the element must outlive the definition;
    // otherwise the whole element is copied.
    if (view_request) {
        out.request_object = &element;
    } else {
        out.definition = element;
    }

    out.id = members.text(b_id);
    // The linear scan is bounded by the 30-benefit limit, which gives at most 435 id comparisons
    // for a full participant.
    const bool repeated = std::any_of(earlier.begin(), earlier.end(),
                                      [&](const benefit_definition& b) { return b.id == out.id; });
    if (out.id.empty() || repeated) throw std::invalid_argument("Benefit IDs must be unique within a participant.");

    out.recipient = members.enum_text(b_recipient,
                                      {"Member", "Spouse", "Dependent", "Survivor", "Joint", "LastSurvivor"}, "");
    out.kind = members.enum_text(b_kind, {"Annuity", "Insurance"}, "");
    out.unit = members.enum_text(b_unit, {"Monthly", "Annual", "PerPayment"}, "");

    out.payments_per_year = members.int_in_range(b_payments_per_year, 1, 12);
    // Payments must fall on whole months: 1, 2, 3, 4, 6 and 12 pass, while 5 fails because 12 % 5
    // is 2.
    if (12 % out.payments_per_year != 0) throw std::invalid_argument("Monthly grid requires a frequency dividing 12.");
    out.deferral_months = members.int_in_range(b_deferral_months, 0, 1800);
    out.guarantee_months = members.int_in_range(b_guarantee_months, 0, 1800);

    out.coverage = members.number(b_coverage);
    out.participation = members.number(b_participation);
    out.annual_lapse = members.number(b_annual_lapse);
    require_unit_interval(out.coverage, "Coverage");
    require_unit_interval(out.participation, "Participation");
    require_unit_interval(out.annual_lapse, "Lapse");

    const json& triggers = members.at(b_triggers);
    if (!triggers.is_array() || triggers.empty()) throw std::invalid_argument("Benefit needs explicit event triggers.");
    out.triggers.reserve(triggers.size());
    for (const json& trigger : triggers) {
        if (!trigger.is_string()) (void)trigger.get<std::string>(); // the library's type error
        const std::string& word = trigger.get_ref<const std::string&>();
        // The same predicate checks the known words and then the triggers already kept, so
        // ["Death","Death"] fails on its second entry.
        const auto is_word = [&word](std::string_view known) { return known == word; };
        if (std::none_of(std::begin(trigger_words), std::end(trigger_words), is_word))
            throw std::invalid_argument("Unsupported benefit trigger.");
        if (std::any_of(out.triggers.begin(), out.triggers.end(), is_word))
            throw std::invalid_argument("Duplicate benefit trigger.");
        out.triggers.push_back(word);
    }

    out.formula_timing = members.enum_text(b_formula_timing, {"AtPayment", "AtExit"}, "AtPayment");

    // Exactly one source is allowed: amount together with formula counts 2, and none counts 0, and
    // both fail. A medical-cost source is counted here but not compiled.
    const int sources = static_cast<int>(members.contains(b_amount)) + static_cast<int>(members.contains(b_formula)) +
                        static_cast<int>(members.contains(b_medical_cost));
    if (sources != 1)
        throw std::invalid_argument("Benefit must have exactly one amount, formula, or medical-cost source.");

    // With a cache, the program and its shared amounts come from the cache's entry. Without one, a
    // fresh program is compiled and amounts is never written, so shared_amounts stays null.
    const auto compile = [&](benefit_member member, formula::value_type type,
                             shared_formula_amounts** amounts = nullptr) {
        const std::string& source = members.text(member);
        if (cache != nullptr) return cache->compile(source, participant_schema, type, amounts);
        return std::make_shared<const formula::program>(formula::compile_formula(source, participant_schema, type));
    };
    // Only the amount formula receives shared amounts; the eligibility program is compiled without
    // them.
    if (members.contains(b_formula))
        out.formula = compile(b_formula, formula::value_type::double_type, &out.shared_amounts);
    if (members.contains(b_eligibility_formula))
        out.eligibility = compile(b_eligibility_formula, formula::value_type::bool_type);

    // Checked after compiling, so a formula fault is reported first.
    if (out.kind == "Insurance" && (out.guarantee_months != 0 || out.deferral_months != 0))
        throw std::invalid_argument("Insurance does not accept annuity guarantee or deferral.");
}

std::vector<benefit_definition> read_all(const json& benefits,
                                         const std::shared_ptr<const formula::schema>& participant_schema,
                                         formula_cache* cache, bool view_request) {
    // The upper bound is max_benefits_per_participant, which is 30.
    if (!benefits.is_array() || benefits.empty() || benefits.size() > max_benefits_per_participant)
        throw std::invalid_argument("Each participant needs 1..30 benefit definitions.");
    // A null schema would let a formula compile against nothing at all.
    const std::shared_ptr<const formula::schema> shared =
        participant_schema ? participant_schema : std::make_shared<const formula::schema>();
    std::vector<benefit_definition> out;
    // Reserving the full size keeps emplace_back from reallocating during the loop. Without it,
    // both `next` and the span over the earlier definitions could be left pointing into freed
    // storage.
    out.reserve(benefits.size());
    // Each definition is read where it is kept; a failure discards them all.
    for (const json& element : benefits) {
        benefit_definition& next = out.emplace_back();
        // The span stops before `next`, so a benefit's id is never compared with itself.
        read_benefit(element, std::span(out.data(), out.size() - 1), next, shared, cache, view_request);
    }
    return out;
}

} // namespace

std::vector<benefit_definition> read_benefits(const json& participant,
                                              const std::shared_ptr<const formula::schema>& participant_schema,
                                              formula_cache* cache) {
    // at() throws the library's error when "benefits" is absent, and each definition gets its own
    // copy of its element.
    return read_all(participant.at("benefits"), participant_schema, cache, false);
}

std::vector<benefit_definition> read_request_benefit_list(const json& benefits,
                                                          const std::shared_ptr<const formula::schema>& participant_schema,
                                                          formula_cache* cache) {
    return read_all(benefits, participant_schema, cache, true);
}

std::vector<benefit_definition> read_benefits(const json& participant, const formula::schema& participant_schema) {
    // The caller's schema is copied once into a shared schema, and the benefits are compiled
    // without a cache.
    return read_benefits(participant, std::make_shared<const formula::schema>(participant_schema));
}

} // namespace zrval::projection
