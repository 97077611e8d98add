// Funding-method splits of a present value of future benefits, working life
// and EARSL, and the gain and loss bridge between two valuations.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "valuation/kernels/guards.h"
#include "valuation/kernels/kernels.h"

namespace zrval::projection {

liability_result ean_liability(double pvfb, double total_allocation_pv, double future_allocation_pv,
                               double next_year_allocation_pv) {
    require_finite(pvfb, "PVFB");
    require_finite(total_allocation_pv, "Total allocation PV");
    require_finite(future_allocation_pv, "Future allocation PV");
    require_finite(next_year_allocation_pv, "Next-year allocation PV");
    const double t = total_allocation_pv;
    const double f = future_allocation_pv;
    const double n = next_year_allocation_pv;
    // The tolerance is relative: a value that rounding has pushed a little
    // above the one above it is used unchanged.
    if (!(t > 0.0 && f >= 0.0 && n >= 0.0 && f <= (1.0 + 1e-12) * t && n <= (1.0 + 1e-12) * f)) {
        throw std::invalid_argument("EAN allocation PVs must satisfy 0 <= next <= future <= total, with total > 0.");
    }
    const double rate = pvfb / t;
    const double future_costs = rate * f;
    const double accrued = pvfb - rate * f;
    const double normal_cost = rate * n;
    require_finite(accrued, "EAN liability");
    require_finite(normal_cost, "EAN normal cost");
    return {pvfb, accrued, normal_cost, future_costs, rate};
}

liability_result puc_liability(double pvfb, double past_service, double total_service, double next_service) {
    require_finite(pvfb, "PVFB");
    require_finite(past_service, "Past service");
    require_finite(total_service, "Total service");
    require_finite(next_service, "Next service");
    if (!(past_service >= 0.0 && total_service > 0.0 && next_service >= 0.0)) {
        throw std::invalid_argument("PUC service must be nonnegative with a positive total.");
    }
    const double f = std::min(past_service / total_service, 1.0);
    const double g = std::min((past_service + next_service) / total_service, 1.0);
    return {pvfb, f * pvfb, (g - f) * pvfb, (1.0 - f) * pvfb, 0.0};
}

double working_life(std::span<const double> beginning, std::int32_t periods_per_year, bool mid_period,
                    std::span<const double> ending) {
    if (periods_per_year < 1 || periods_per_year > 365 || beginning.size() > 2400) {
        throw std::invalid_argument("Invalid working-life grid.");
    }
    if (mid_period && ending.size() != beginning.size()) {
        throw std::invalid_argument("Mid-period working life needs matching ending probabilities.");
    }
    const double p = static_cast<double>(periods_per_year);
    compensated_sum years;
    double previous = 1.0;
    for (std::size_t i = 0; i < beginning.size(); ++i) {
        const double a = beginning[i];
        require_probability(a, "Beginning active probability");
        if (a > previous + 1e-14) throw std::invalid_argument("Active probability cannot increase in a closed group.");
        previous = a;
        double weight = a;
        if (mid_period) {
            const double e = ending[i];
            require_probability(e, "Ending active probability");
            if (e > a + 1e-14) throw std::invalid_argument("Ending active probability exceeds beginning.");
            weight = (a + e) / 2.0;
        }
        compensated_add(years, weight / p);
    }
    return years.sum;
}

double earsl(std::span<const double> remaining_service, std::span<const double> weights) {
    if (remaining_service.empty() || remaining_service.size() != weights.size() || remaining_service.size() > 100000) {
        throw std::invalid_argument("EARSL requires matching lives and weights.");
    }
    compensated_sum numerator;
    compensated_sum denominator;
    for (std::size_t i = 0; i < remaining_service.size(); ++i) {
        const double s = remaining_service[i];
        const double w = weights[i];
        require_finite(s, "Remaining service");
        require_finite(w, "Population weight");
        if (s < 0.0 || w < 0.0) throw std::invalid_argument("EARSL inputs cannot be negative.");
        compensated_add(numerator, s * w);
        compensated_add(denominator, w);
    }
    if (!(denominator.sum > 0.0)) throw std::invalid_argument("EARSL denominator is zero.");
    return numerator.sum / denominator.sum;
}

reconciliation_result reconcile_liabilities(std::span<const double> probabilities,
                                            std::span<const double> conditional_liabilities, double actual_old,
                                            double actual_new, std::span<const double> sequential_liabilities,
                                            std::span<const double> standalone_changes) {
    if (probabilities.empty() || probabilities.size() != conditional_liabilities.size() ||
        probabilities.size() > 2400) {
        throw std::invalid_argument("Conditional endpoint states must have matching probabilities and liabilities.");
    }
    require_finite(actual_old, "Actual old-basis liability");
    require_finite(actual_new, "Actual new-basis liability");
    compensated_sum total_probability;
    compensated_sum expected;
    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        require_probability(probabilities[i], "Endpoint-state probability");
        require_finite(conditional_liabilities[i], "Conditional liability");
        compensated_add(total_probability, probabilities[i]);
        compensated_add(expected, probabilities[i] * conditional_liabilities[i]);
    }
    if (std::fabs(total_probability.sum - 1.0) > 1e-10) {
        throw std::invalid_argument("Endpoint-state probabilities must sum to one.");
    }
    reconciliation_result r;
    r.expected_endpoint = expected.sum;
    r.experience_delta = actual_old - r.expected_endpoint;
    r.model_change = actual_new - actual_old;
    r.total_variance = actual_new - r.expected_endpoint;
    compensated_sum standalone;
    for (double change : standalone_changes) compensated_add(standalone, change);
    r.interaction_residual = r.model_change - standalone.sum;

    if (!sequential_liabilities.empty()) {
        const std::size_t n = sequential_liabilities.size();
        // The bridge ends are the two actual liabilities exactly, with no
        // tolerance.
        if (n < 2 || sequential_liabilities.front() != actual_old || sequential_liabilities.back() != actual_new) {
            throw std::invalid_argument("Sequential bridge must start at old basis and finish at new basis.");
        }
        r.sequential_changes.reserve(n - 1);
        for (std::size_t j = 1; j < n; ++j) {
            require_finite(sequential_liabilities[j], "Sequential liability");
            r.sequential_changes.push_back(sequential_liabilities[j] - sequential_liabilities[j - 1]);
        }
    }
    return r;
}

medical_cost_result medical_cost_projection(double premium, double claims, double contribution, double age_factor,
                                            double calibration, double administration_load, double trend_factor,
                                            double employer_share, double employer_cap, bool cap_enabled) {
    for (double x : {premium, claims, contribution, age_factor, calibration, administration_load, trend_factor,
                     employer_cap}) {
        require_finite(x, "Medical cost input");
    }
    if (premium < 0.0 || claims < 0.0 || contribution < 0.0 || age_factor < 0.0 || calibration < 0.0 ||
        administration_load < 0.0 || trend_factor < 0.0 || (cap_enabled && employer_cap < 0.0)) {
        throw std::invalid_argument("Medical base amounts/factors must be nonnegative.");
    }
    require_probability(employer_share, "Employer share");
    medical_cost_result r;
    r.premium = premium * trend_factor;
    r.claims = (((claims * age_factor) * calibration) * (1.0 + administration_load)) * trend_factor;
    r.contribution = contribution * trend_factor;
    double employer_premium = r.premium * employer_share;
    if (cap_enabled && employer_cap < employer_premium) employer_premium = employer_cap;
    // A contribution above the employer's part of the premium leaves a
    // negative explicit subsidy, used as it is.
    r.explicit_subsidy = employer_premium - r.contribution;
    r.implicit_subsidy = (r.claims - r.premium) * employer_share;
    r.total_employer_cost = r.explicit_subsidy + r.implicit_subsidy;
    require_finite(r.premium, "Projected medical cost");
    require_finite(r.claims, "Projected medical cost");
    require_finite(r.total_employer_cost, "Projected medical cost");
    return r;
}

medical_cost_result medical_cost_projection(const medical_cost_inputs& in) {
    return medical_cost_projection(in.premium, in.claims, in.contribution, in.age_factor, in.calibration,
                                   in.administration_load, in.trend_factor, in.employer_share, in.employer_cap,
                                   in.cap_enabled);
}

} // namespace zrval::projection
