#include "valuation/projection/formula_evaluation.h"

#include <stdexcept>

#include "valuation/projection/participant_schema.h"

namespace zrval::projection {

formula::value evaluate_counted(formula_context& context, const formula::program& code) {
    std::int64_t fallbacks = 0;
    formula::value result = formula::evaluate_formula(code, context.values, &fallbacks);
    context.table_fallback_count += fallbacks;
    ++context.evaluation_count;
    if (context.evaluation_count > max_formula_evaluations)
        throw std::invalid_argument("Formula evaluation budget exceeded for " + context.participant_id);
    return result;
}

std::int64_t event_code(std::string_view event) {
    if (event == "Retirement") return 1;
    if (event == "Termination") return 2;
    if (event == "Disability") return 3;
    if (event == "Death") return 4;
    return 0;
}

double recipient_age(const participant_grid& grid, std::string_view recipient, std::int32_t t) {
    const std::size_t i = static_cast<std::size_t>(t);
    if (recipient == "Member") return grid.member_age.at(i);
    if (recipient == "Dependent") return grid.dependent_age.at(i);
    return grid.spouse_age.at(i);
}

namespace {

constexpr const char* slot_identities[9] = {
    field_id::current_age,          field_id::current_service,       field_id::current_date,
    field_id::current_month,        field_id::current_event,         field_id::current_exit_age,
    field_id::current_exit_service, field_id::current_recipient_age, field_id::current_trend};

bool within(const std::vector<double>& series, std::int32_t month) {
    return month >= 0 && static_cast<std::size_t>(month) < series.size();
}

} // namespace

formula::value& scenario_builder::slot(int index) {
    if (slots_[index] == nullptr) slots_[index] = &values_.try_emplace(slot_identities[index]).first->second;
    return *slots_[index];
}

void scenario_builder::require_months(std::int32_t t, const exit_cohort& cohort) const {
    const std::int32_t m = cohort.exit_month;
    // Every series the scenario reads must hold both months; the grid stage
    // makes them all H + 1 long.
    const bool inside = within(grid_.member_age, t) && within(grid_.member_age, m) && within(grid_.service, m) &&
                        t >= 0 && static_cast<std::size_t>(t) < grid_.dates.size();
    if (!inside) throw std::invalid_argument("Projection month is outside monthly grid.");
}

void scenario_builder::build(std::int32_t t, const exit_cohort& cohort, const benefit_definition& benefit,
                             double g) {
    require_months(t, cohort);
    const std::int32_t m = cohort.exit_month;
    const std::size_t ti = static_cast<std::size_t>(t);
    const std::size_t mi = static_cast<std::size_t>(m);

    slot(0) = formula::make_double_value(grid_.member_age[ti]);
    slot(1) = formula::make_double_value(grid_.service[mi]);
    slot(2) = formula::value{formula::value_type::date_type, days_from_civil(grid_.dates[ti]), 0.0};
    slot(3) = formula::make_integer_value(t);
    slot(4) = formula::make_integer_value(event_code(cohort.event));
    slot(5) = formula::make_double_value(grid_.member_age[mi]);
    slot(6) = formula::make_double_value(grid_.service[mi]);
    slot(7) = formula::make_double_value(recipient_age(grid_, benefit.recipient, t));
    slot(8) = formula::make_double_value(g);
}

} // namespace zrval::projection
