// Funding-method splits, working life and EARSL, the gain and loss bridge
// and the medical cost of a year of coverage.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "valuation/kernels/kernels.h"

namespace zv = zrval::projection;
using V = std::vector<double>;

namespace {

template <typename F>
std::string failure_of(F&& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST(FundingMethods, ProjectedUnitCreditSplitsByService) {
    const auto r = zv::puc_liability(1000.0, 10.0, 20.0, 1.0);
    EXPECT_DOUBLE_EQ(r.accrued_liability, 500.0);
    EXPECT_NEAR(r.normal_cost, 50.0, 1e-12);
    EXPECT_DOUBLE_EQ(r.pv_future_normal_costs, 500.0);
    EXPECT_EQ(r.allocation_rate, 0.0);

    const auto capped = zv::puc_liability(1000.0, 25.0, 20.0, 1.0);
    EXPECT_EQ(capped.accrued_liability, 1000.0);
    EXPECT_EQ(capped.normal_cost, 0.0);
    const auto fresh = zv::puc_liability(-300.0, 0.0, 4.0, 1.0);
    EXPECT_EQ(fresh.accrued_liability, -0.0);
    EXPECT_EQ(fresh.normal_cost, -75.0);
    // Nothing left to allocate.
    EXPECT_EQ(zv::puc_liability(7.0, 1.0, 1.0, 0.0).accrued_liability, 7.0);

    EXPECT_EQ(failure_of([] { zv::puc_liability(1.0, 1.0, 0.0, 0.0); }),
              "PUC service must be nonnegative with a positive total.");
    EXPECT_EQ(failure_of([] { zv::puc_liability(1.0, -1.0, 5.0, 0.0); }),
              "PUC service must be nonnegative with a positive total.");
    EXPECT_EQ(failure_of([] { zv::puc_liability(NAN, 1.0, 5.0, 0.0); }), "PVFB must be finite.");
}

TEST(FundingMethods, EntryAgeNormalSplitsByAllocation) {
    const auto r = zv::ean_liability(1200.0, 10.0, 6.0, 1.5);
    EXPECT_DOUBLE_EQ(r.allocation_rate, 120.0);
    EXPECT_DOUBLE_EQ(r.pv_future_normal_costs, 720.0);
    EXPECT_DOUBLE_EQ(r.accrued_liability, 480.0);
    EXPECT_DOUBLE_EQ(r.normal_cost, 180.0);

    EXPECT_NEAR(zv::ean_liability(1000.0, 3.0, 3.0, 1.0).accrued_liability, 0.0, 1e-12);
    const auto done = zv::ean_liability(1000.0, 1.0, 0.0, 0.0);
    EXPECT_EQ(done.accrued_liability, 1000.0);
    EXPECT_EQ(done.normal_cost, 0.0);
    // Within the relative tolerance the next-year value may exceed the
    // future one and is used as it is.
    const auto edge = zv::ean_liability(1.0, 1.0, 0.5, 0.5 * (1 + 5e-13));
    EXPECT_GT(edge.normal_cost, edge.pv_future_normal_costs);

    const std::string order = "EAN allocation PVs must satisfy 0 <= next <= future <= total, with total > 0.";
    EXPECT_EQ(failure_of([] { zv::ean_liability(1.0, 0.0, 0.0, 0.0); }), order);
    EXPECT_EQ(failure_of([] { zv::ean_liability(1.0, 1.0, 0.5, 0.51); }), order);
    EXPECT_EQ(failure_of([] { zv::ean_liability(1.0, 1.0, 1.01, 0.5); }), order);
    EXPECT_EQ(failure_of([] { zv::ean_liability(1e308, 1e-300, 1e-300, 0.0); }), "EAN liability must be finite.");
}

TEST(WorkingLife, SumsActiveProbabilities) {
    EXPECT_DOUBLE_EQ(zv::working_life(V{1, 1, 1}, 12, false, {}), 0.25);
    EXPECT_DOUBLE_EQ(zv::working_life(V{1, 1, 1}, 12, true, V{1, 1, 0}), 2.5 / 12);
    EXPECT_NEAR(zv::working_life(V(12, 1.0), 12, false, {}), 1.0, 1e-15);
    EXPECT_EQ(zv::working_life({}, 12, true, {}), 0.0);
    EXPECT_NO_THROW(zv::working_life(V{0.5, 0.5 + 5e-15}, 1, false, {}));

    EXPECT_EQ(failure_of([] { zv::working_life(V{1 + 1e-15}, 1, false, {}); }),
              "Beginning active probability must be in [0,1].");
    EXPECT_EQ(failure_of([] { zv::working_life(V{0.5, 0.6}, 1, false, {}); }),
              "Active probability cannot increase in a closed group.");
    EXPECT_EQ(failure_of([] { zv::working_life(V{0.5}, 1, true, V{0.6}); }),
              "Ending active probability exceeds beginning.");
    EXPECT_EQ(failure_of([] { zv::working_life(V{1}, 1, true, V{1, 1}); }),
              "Mid-period working life needs matching ending probabilities.");
    EXPECT_EQ(failure_of([] { zv::working_life(V{1}, 366, false, {}); }), "Invalid working-life grid.");
    EXPECT_EQ(failure_of([] { zv::working_life(V(2401, 0.0), 1, false, {}); }), "Invalid working-life grid.");
}

TEST(Earsl, WeightedAverage) {
    EXPECT_EQ(zv::earsl(V{10}, V{2}), 10.0);
    EXPECT_DOUBLE_EQ(zv::earsl(V{10, 20, 0}, V{1, 3, 4}), 70.0 / 8.0);
    EXPECT_EQ(failure_of([] { zv::earsl(V{1, 2}, V{0, 0}); }), "EARSL denominator is zero.");
    EXPECT_EQ(failure_of([] { zv::earsl(V{1, -2}, V{1, 1}); }), "EARSL inputs cannot be negative.");
    EXPECT_EQ(failure_of([] { zv::earsl(V{1}, V{1, 1}); }), "EARSL requires matching lives and weights.");
    EXPECT_EQ(failure_of([] { zv::earsl({}, {}); }), "EARSL requires matching lives and weights.");
    EXPECT_EQ(failure_of([] { zv::earsl(V{1}, V{INFINITY}); }), "Population weight must be finite.");
}

TEST(GainLoss, Bridge) {
    const auto one = zv::reconcile_liabilities(V{1.0}, V{90.0}, 100.0, 110.0, {}, {});
    EXPECT_EQ(one.expected_endpoint, 90.0);
    EXPECT_EQ(one.experience_delta, 10.0);
    EXPECT_EQ(one.model_change, 10.0);
    EXPECT_EQ(one.total_variance, 20.0);
    EXPECT_EQ(one.interaction_residual, 10.0);
    EXPECT_TRUE(one.sequential_changes.empty());

    const auto steps = zv::reconcile_liabilities(V{0.25, 0.75}, V{40.0, 120.0}, 95.0, 110.0, V{95.0, 101.0, 110.0},
                                                 V{6.0, 9.0});
    EXPECT_EQ(steps.expected_endpoint, 100.0);
    EXPECT_EQ(steps.experience_delta, -5.0);
    EXPECT_EQ(steps.sequential_changes, (V{6.0, 9.0}));
    EXPECT_EQ(steps.interaction_residual, 0.0);
    EXPECT_EQ(zv::reconcile_liabilities(V{1.0}, V{1.0}, 3.0, 5.0, V{3.0, 5.0}, {}).sequential_changes, V{2.0});

    EXPECT_NO_THROW(zv::reconcile_liabilities(V{0.5, 0.5 + 2e-11}, V{1, 1}, 0, 0, {}, {}));
    EXPECT_EQ(failure_of([] { zv::reconcile_liabilities(V{0.5, 0.5 + 2e-10}, V{1, 1}, 0, 0, {}, {}); }),
              "Endpoint-state probabilities must sum to one.");
    const std::string ends = "Sequential bridge must start at old basis and finish at new basis.";
    EXPECT_EQ(failure_of([] { zv::reconcile_liabilities(V{1}, V{1}, 3, 5, V{3}, {}); }), ends);
    EXPECT_EQ(failure_of([] { zv::reconcile_liabilities(V{1}, V{1}, 3, 5, V{3 + 1e-9, 5}, {}); }), ends);
    EXPECT_EQ(failure_of([] { zv::reconcile_liabilities(V{1}, V{1, 2}, 3, 5, {}, {}); }),
              "Conditional endpoint states must have matching probabilities and liabilities.");
    EXPECT_EQ(failure_of([] { zv::reconcile_liabilities(V{1.5}, V{1}, 3, 5, {}, {}); }),
              "Endpoint-state probability must be in [0,1].");
}

TEST(MedicalCost, Subsidies) {
    const auto r = zv::medical_cost_projection(1000, 1200, 100, 1, 1, 0, 1, 0.8, 0, false);
    EXPECT_DOUBLE_EQ(r.explicit_subsidy, 700.0);
    EXPECT_DOUBLE_EQ(r.implicit_subsidy, 160.0);
    EXPECT_DOUBLE_EQ(r.total_employer_cost, 860.0);

    const auto capped = zv::medical_cost_projection(1000, 1200, 100, 1, 1, 0, 1, 0.8, 500, true);
    EXPECT_DOUBLE_EQ(capped.explicit_subsidy, 400.0);
    EXPECT_DOUBLE_EQ(capped.total_employer_cost, 560.0);
    EXPECT_NO_THROW(zv::medical_cost_projection(1000, 1200, 100, 1, 1, 0, 1, 0.8, -5, false));

    // Claims carry the age factor, calibration, load and trend.
    const auto loaded = zv::medical_cost_projection(100, 200, 900, 1.5, 0.5, 0.1, 2, 1, 0, false);
    EXPECT_DOUBLE_EQ(loaded.premium, 200.0);
    EXPECT_DOUBLE_EQ(loaded.claims, 330.0);
    EXPECT_DOUBLE_EQ(loaded.contribution, 1800.0);
    EXPECT_DOUBLE_EQ(loaded.explicit_subsidy, -1600.0);

    EXPECT_EQ(failure_of([] { zv::medical_cost_projection(1, 1, 1, 1, 1, 0, 1, 1.2, 0, false); }),
              "Employer share must be in [0,1].");
    EXPECT_EQ(failure_of([] { zv::medical_cost_projection(NAN, 1, 1, 1, 1, 0, 1, 0.5, 0, false); }),
              "Medical cost input must be finite.");
    EXPECT_EQ(failure_of([] { zv::medical_cost_projection(1, 1, 1, 1, 1, 0, 1, 0.5, -1, true); }),
              "Medical base amounts/factors must be nonnegative.");
}
