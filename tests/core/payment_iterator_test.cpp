#include "core/payment_iterator.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/detail_layouts.h"
#include "engine_fixture.h"
#include "runtime/memory_pool.h"

namespace {

using engine_test::Rates;

std::vector<double> ColaFactors(double cola, const qnPaymentSchedule& s, bool immediate) {
    Rates r(0.05, cola);
    qnPaymentIterator it(r.interest, r.cola, s, immediate);
    std::vector<double> out(static_cast<std::size_t>(s.paymentCount));
    do out[static_cast<std::size_t>(it.Index())] = it.Cola();
    while (it.Next());
    return out;
}

TEST(PaymentIterator, ColaStepsAtAnniversariesOfThePaymentStart) {
    qnPaymentSchedule due;
    due.SetCertainOnly(0, 2, 1);  // payments at 0, 1, 2
    const std::vector<double> d = ColaFactors(0.03, due, false);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_NEAR(d[1], 1.03, 1e-15);
    EXPECT_NEAR(d[2], 1.0609, 1e-15);
    qnPaymentSchedule late;
    late.SetCertainOnly(1, 1, 1);  // an immediate annuity: payments at the ends of years 1 and 2
    const std::vector<double> i = ColaFactors(0.03, late, true);
    EXPECT_EQ(i[0], 1.0);
    EXPECT_NEAR(i[1], 1.03, 1e-15);
    qnPaymentSchedule monthly;
    monthly.SetCertainOnly(0, 3, 12);
    const std::vector<double> m = ColaFactors(0.03, monthly, false);
    for (std::size_t k = 0; k < m.size(); ++k) EXPECT_NEAR(m[k], std::pow(1.03, k / 12), 1e-15) << k;
}

TEST(PaymentIterator, DiscountsAndTimes) {
    Rates r(0.05, 0);
    qnPaymentSchedule s;
    s.SetCertainOnly(2.0, 10, 12);
    qnPaymentIterator it(r.interest, r.cola, s, false);
    EXPECT_EQ(it.Remaining(), 121);
    double previous = it.V();
    EXPECT_NEAR(it.VNext(), std::pow(1.05, -(12 + 1.0 / 12)), 1e-15);
    int steps = 0;
    while (it.Next()) {
        ++steps;
        EXPECT_NEAR(it.V() / previous, std::pow(1.05, 1.0 / 12), 1e-14);
        EXPECT_EQ(it.VNext(), previous);
        previous = it.V();
    }
    EXPECT_EQ(steps, 120);
    EXPECT_EQ(it.Time(), 2.0);
    EXPECT_NEAR(it.V(), std::pow(1.05, -2), 1e-14);
    EXPECT_FALSE(it.Next());
    // A single payment: nothing to step.
    s.SetCertainOnly(0, 0, 1);
    qnPaymentIterator one(r.interest, r.cola, s, false);
    EXPECT_FALSE(one.Next());
}

TEST(PaymentIterator, InterestSegmentsChangeOnTheWay) {
    // 4 % from year 3 on, 5 % before.
    const qnRateSchedule two[2] = {{3.0, 0.04, std::pow(1.05, 3), 3.0}, {0.0, 0.05, 1.0, 0.0}};
    qnPaymentSchedule s;
    s.SetCertainOnly(0, 6, 4);
    qnPaymentIterator it(two, nullptr, s, false);
    do {
        const double t = it.Time();
        const double expected = t <= 3 ? std::pow(1.05, -t) : std::pow(1.05, -3) * std::pow(1.04, -(t - 3));
        EXPECT_NEAR(it.V(), expected, 1e-14) << t;
    } while (it.Next());
}

TEST(PaymentIterator, ZeroRecords) {
    Rates r(0.05, 0);
    qnPaymentSchedule s;
    s.SetCertainOnly(1.0, 5, 12);
    qnDetailMemory detail(12);
    qnPaymentIterator it(r.interest, r.cola, s, false);
    EXPECT_EQ(it.ZeroSingle(64, 65, 300, 12, false, detail.get()), 0.0);
    EXPECT_EQ(detail->rowCount, 1);
    namespace single = qn::core::layout::single_life;
    namespace survivor = qn::core::layout::joint_survivor;
    EXPECT_EQ(detail->valuesPerRow, single::kColumns + 1);  // and the yearly discount column
    const double* row = detail->rows;
    EXPECT_EQ(row[single::kTime], 1.0);
    EXPECT_EQ(row[single::kAge], 65.0);
    EXPECT_NEAR(row[single::kPayment], 1.0 / 12, 1e-15);
    EXPECT_NEAR(row[single::kDiscount], 1 / 1.05, 1e-14);
    EXPECT_EQ(row[single::kColumns], 1.0);
    EXPECT_EQ(row[2 * single::kColumns + 1], 1.0);  // the marker closing row 1
    qnPaymentIterator ls(r.interest, r.cola, s, false);
    ls.ZeroLastSurvivor(64, 65, 62, 0.5, 0.25, 12, false, detail.get());
    EXPECT_EQ(detail->valuesPerRow, survivor::kColumns + 1);
    EXPECT_NEAR(row[survivor::kJointPayment], 0.25 / 12, 1e-15);
    EXPECT_EQ(row[2 * survivor::kColumns + 1], 1.0);
    qnPaymentIterator none(r.interest, r.cola, s, false);
    EXPECT_EQ(none.ZeroJoint(64, 65, 62, 12, false, nullptr), 0.0);
}

}  // namespace
