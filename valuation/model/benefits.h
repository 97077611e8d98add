#pragma once
// The benefit definitions of one participant of a project request: who
// receives each benefit, how it is paid and triggered, and its compiled
// amount and eligibility formulas.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "valuation/formula/program.h"
#include "valuation/formula/schema.h"
#include "valuation/model/formula_cache.h"
#include "valuation/model/member_readers.h"

namespace zrval::projection {

inline constexpr std::size_t max_benefits_per_participant = 30;

struct benefit_definition {
    // The benefit object as the request holds it: a copy, or, when read by
    // read_request_benefit_list, left empty for `request_object`, which points
    // into the request (which outlives the definition).
    json definition;
    const json* request_object = nullptr;
    const json& object() const { return request_object != nullptr ? *request_object : definition; }
    std::string id;
    std::string recipient; // Member, Spouse, Dependent, Survivor, Joint, LastSurvivor
    std::string kind;      // Annuity, Insurance
    std::string unit;      // Monthly, Annual, PerPayment
    std::string formula_timing = "AtPayment";
    std::vector<std::string> triggers;
    // Shared read-only with every benefit of the request that has the same
    // schema and formula text.
    std::shared_ptr<const formula::program> formula;     // returns Double
    std::shared_ptr<const formula::program> eligibility; // returns Bool
    // The formula's amounts shared by the request's participants; null
    // when the formula was compiled outside a request's cache.
    shared_formula_amounts* shared_amounts = nullptr;
    std::int32_t payments_per_year = 12;
    std::int32_t deferral_months = 0;
    std::int32_t guarantee_months = 0;
    double coverage = 1.0;
    double participation = 1.0;
    double annual_lapse = 0.0;
};

// Reads the participant's "benefits" (1..30 objects) in array order and
// compiles their formulas against the participant schema, which every
// program shares read-only; with `cache`, a formula compiled before for the
// same schema is taken from it. The first failure ends the read:
// std::invalid_argument, formula::Failure or the JSON library's errors.
std::vector<benefit_definition> read_benefits(const json& participant,
                                              const std::shared_ptr<const formula::schema>& participant_schema,
                                              formula_cache* cache = nullptr);

// The same from the participant's "benefits" member, already found, with
// each definition pointing into it instead of holding a copy: for a
// participant that outlives its definitions.
std::vector<benefit_definition> read_request_benefit_list(const json& benefits,
                                                          const std::shared_ptr<const formula::schema>& participant_schema,
                                                          formula_cache* cache);

// The same for a schema the caller keeps: one shared copy is made for all
// the participant's programs.
std::vector<benefit_definition> read_benefits(const json& participant, const formula::schema& participant_schema);

} // namespace zrval::projection
