#include "valuation/projection/liability_records.h"

#include <gtest/gtest.h>

namespace zv = zrval::projection;
using zv::json;

namespace {

zv::compensated_sum* figures(zv::liability_totals& t) {
    static_assert(sizeof(zv::liability_totals) == 8 * sizeof(zv::compensated_sum));
    return &t.pvfb;
}

TEST(LiabilityRecords, WritesEightFiguresInOrder) {
    const json zero = zv::write_liabilities(zv::liability_totals{});
    EXPECT_EQ(zero.dump(),
              R"({"pvfb":0.0,"eanAccruedLiability":0.0,"eanNormalCost":0.0,"pucAccruedLiability":0.0,)"
              R"("pucNormalCost":0.0,"expectedPayments":0.0,"expectedEndpointEanLiability":0.0,)"
              R"("expectedEndpointPucLiability":0.0})");

    zv::liability_totals t;
    t.pvfb.sum = 1;
    t.ean_accrued_liability.sum = 2;
    t.ean_normal_cost.sum = 3;
    t.puc_accrued_liability.sum = 4;
    t.puc_normal_cost.sum = 5;
    t.expected_payments.sum = 6;
    t.expected_endpoint_ean_liability.sum = 7;
    t.expected_endpoint_puc_liability.sum = 8;
    const json written = zv::write_liabilities(t);
    double expected = 1;
    for (const auto& [name, value] : written.items()) EXPECT_EQ(value.get<double>(), expected++) << name;
}

TEST(LiabilityRecords, AddsEachFigureSeparatelyFromTheRunningSum) {
    zv::liability_totals benefit;
    for (int i = 0; i < 8; ++i) {
        figures(benefit)[i].sum = 10.0 * (i + 1);
        figures(benefit)[i].compensation = 0.5; // never carried over
    }
    zv::liability_totals participant;
    zv::add_liability_totals(participant, benefit);
    zv::add_liability_totals(participant, benefit);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(figures(participant)[i].sum, 20.0 * (i + 1)) << i;

    // A project of one participant has the participant's figures.
    zv::liability_totals project;
    zv::add_liability_totals(project, participant);
    EXPECT_EQ(zv::write_liabilities(project), zv::write_liabilities(participant));

    // Compensation keeps small additions that a plain sum would lose.
    zv::liability_totals small;
    small.pvfb.sum = 1e-16;
    zv::liability_totals total;
    total.pvfb.sum = 1.0;
    for (int i = 0; i < 10; ++i) zv::add_liability_totals(total, small);
    EXPECT_EQ(total.pvfb.sum, 1.000000000000001);
}

} // namespace
