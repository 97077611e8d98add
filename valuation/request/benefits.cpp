#include "valuation/request/benefits.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "valuation/formula/compile.h"
#include "valuation/kernels/guards.h"

namespace zrval::projection {

namespace {

constexpr std::string_view trigger_words[] = {"Retirement", "Termination", "Disability",
                                              "Death",      "InPayment",   "Survivor"};

benefit_definition read_benefit(const json& element, const std::vector<benefit_definition>& earlier,
                                const std::shared_ptr<const formula::schema>& participant_schema,
                                formula_cache* cache, bool view_request) {
    require_object_keys(element, {"id", "label", "recipient", "kind", "unit", "paymentsPerYear", "deferralMonths",
                                  "guaranteeMonths", "coverage", "participation", "annualLapse", "triggers",
                                  "formulaTiming", "amount", "formula", "medicalCost", "eligibilityFormula",
                                  "minimumAge", "minimumService", "minimumPoints", "annualTrend", "stopAge"});
    benefit_definition out;
    if (view_request) {
        out.request_object = &element;
    } else {
        out.definition = element;
    }

    out.id = require_text_member(element, "id");
    const bool repeated = std::any_of(earlier.begin(), earlier.end(),
                                      [&](const benefit_definition& b) { return b.id == out.id; });
    if (out.id.empty() || repeated) throw std::invalid_argument("Benefit IDs must be unique within a participant.");

    out.recipient = read_enum_text(element, "recipient",
                                   {"Member", "Spouse", "Dependent", "Survivor", "Joint", "LastSurvivor"}, "");
    out.kind = read_enum_text(element, "kind", {"Annuity", "Insurance"}, "");
    out.unit = read_enum_text(element, "unit", {"Monthly", "Annual", "PerPayment"}, "");

    out.payments_per_year = read_int_in_range(element, "paymentsPerYear", 1, 12);
    if (12 % out.payments_per_year != 0) throw std::invalid_argument("Monthly grid requires a frequency dividing 12.");
    out.deferral_months = read_int_in_range(element, "deferralMonths", 0, 1800);
    out.guarantee_months = read_int_in_range(element, "guaranteeMonths", 0, 1800);

    out.coverage = read_finite_number(element, "coverage");
    out.participation = read_finite_number(element, "participation");
    out.annual_lapse = read_finite_number(element, "annualLapse");
    require_unit_interval(out.coverage, "Coverage");
    require_unit_interval(out.participation, "Participation");
    require_unit_interval(out.annual_lapse, "Lapse");

    const json& triggers = element.at("triggers");
    if (!triggers.is_array() || triggers.empty()) throw std::invalid_argument("Benefit needs explicit event triggers.");
    out.triggers.reserve(triggers.size());
    for (const json& trigger : triggers) {
        std::string word = trigger.get<std::string>(); // the library's type error for a non-text
        if (std::find(std::begin(trigger_words), std::end(trigger_words), word) == std::end(trigger_words))
            throw std::invalid_argument("Unsupported benefit trigger.");
        if (std::find(out.triggers.begin(), out.triggers.end(), word) != out.triggers.end())
            throw std::invalid_argument("Duplicate benefit trigger.");
        out.triggers.push_back(std::move(word));
    }

    out.formula_timing = read_enum_text(element, "formulaTiming", {"AtPayment", "AtExit"}, "AtPayment");

    const int sources = static_cast<int>(element.contains("amount")) + static_cast<int>(element.contains("formula")) +
                        static_cast<int>(element.contains("medicalCost"));
    if (sources != 1)
        throw std::invalid_argument("Benefit must have exactly one amount, formula, or medical-cost source.");

    const auto compile = [&](std::string_view member, formula::value_type type,
                             shared_formula_amounts** amounts = nullptr) {
        const std::string& source = require_text_member(element, member);
        if (cache != nullptr) return cache->compile(source, participant_schema, type, amounts);
        return std::make_shared<const formula::program>(formula::compile_formula(source, participant_schema, type));
    };
    if (element.contains("formula"))
        out.formula = compile("formula", formula::value_type::double_type, &out.shared_amounts);
    if (element.contains("eligibilityFormula"))
        out.eligibility = compile("eligibilityFormula", formula::value_type::bool_type);

    // Checked after compiling, so a formula fault is reported first.
    if (out.kind == "Insurance" && (out.guarantee_months != 0 || out.deferral_months != 0))
        throw std::invalid_argument("Insurance does not accept annuity guarantee or deferral.");
    return out;
}

std::vector<benefit_definition> read_all(const json& participant,
                                         const std::shared_ptr<const formula::schema>& participant_schema,
                                         formula_cache* cache, bool view_request) {
    const json& benefits = participant.at("benefits");
    if (!benefits.is_array() || benefits.empty() || benefits.size() > max_benefits_per_participant)
        throw std::invalid_argument("Each participant needs 1..30 benefit definitions.");
    // A null schema would let a formula compile against nothing at all.
    const std::shared_ptr<const formula::schema> shared =
        participant_schema ? participant_schema : std::make_shared<const formula::schema>();
    std::vector<benefit_definition> out;
    out.reserve(benefits.size());
    for (const json& element : benefits) out.push_back(read_benefit(element, out, shared, cache, view_request));
    return out;
}

} // namespace

std::vector<benefit_definition> read_benefits(const json& participant,
                                              const std::shared_ptr<const formula::schema>& participant_schema,
                                              formula_cache* cache) {
    return read_all(participant, participant_schema, cache, false);
}

std::vector<benefit_definition> read_request_benefits(const json& participant,
                                                      const std::shared_ptr<const formula::schema>& participant_schema,
                                                      formula_cache* cache) {
    return read_all(participant, participant_schema, cache, true);
}

std::vector<benefit_definition> read_benefits(const json& participant, const formula::schema& participant_schema) {
    return read_benefits(participant, std::make_shared<const formula::schema>(participant_schema));
}

} // namespace zrval::projection
