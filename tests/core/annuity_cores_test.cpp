#include "core/annuity_cores.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/detail_layouts.h"
#include "engine_fixture.h"
#include "runtime/memory_pool.h"

namespace {

using namespace engine_test;

const RateTable& Makeham() {
    static const RateTable t = MakeMakeham();
    return t;
}
const RateTable& Constant() {
    static const RateTable t = MakeConstant();
    return t;
}

// Payment by payment from the l values at whole ages, independently of the
// engine's schedule, iterator and walker: payments at s + k/m up to the term
// (the last one carrying the fraction of a period left) and before the end
// of the table.
double Oracle(const RateTable& t, const Args& a, int lastAge) {
    const double s = StartAge(a);
    const double u = a.immediate ? s - 1.0 / a.m : s;
    const double N = a.term * a.m;
    const int full = static_cast<int>(std::floor(N + 1e-9));
    double sum = 0.0;
    for (int k = 0; k <= full; ++k) {
        const double age = s + static_cast<double>(k) / a.m;
        if (age >= lastAge + 1 - 1e-9) break;
        const bool cut = s + static_cast<double>(k + 1) / a.m >= lastAge + 1 - 1e-9;
        double weight = k < full ? 1.0 : N - full;
        if (cut && k == full) weight = 1.0;
        const double time = age - a.age;
        const double colaTime = a.immediate ? (k + 1.0) / a.m - 1e-9 : static_cast<double>(k) / a.m;
        const double cola = a.cola == 0.0 ? 1.0 : std::pow(1.0 + a.cola, std::floor(colaTime + 1e-12));
        const double survival = t.Lx(age) / (a.mode == 1 ? t.Lx(u) : t.Lx(a.age));
        const double certain = (age - s) < a.certain - 1e-9 ? 1.0 : 0.0;
        const double p = certain != 0.0 ? (a.mode == -1 ? t.Lx(u) / t.Lx(a.age) : 1.0) : survival;
        sum += weight * std::pow(1.0 + a.i, -time) * cola * p;
    }
    return sum / a.m;
}

Args Make(double age, double deferral, double term, int m, bool immediate, double i, double cola, double certain = 0,
          int mode = 0) {
    Args a;
    a.age = age;
    a.deferral = deferral;
    a.term = term;
    a.m = m;
    a.immediate = immediate;
    a.i = i;
    a.cola = cola;
    a.certain = certain;
    a.mode = mode;
    return a;
}

TEST(LifeAnnuityCore, MatchesThePaymentByPaymentSum) {
    const Args cases[] = {
        Make(65, 0, 300, 1, false, 0.05, 0),       // whole life, yearly, due
        Make(65, 0, 300, 12, false, 0.05, 0),      // monthly
        Make(65, 0, 300, 12, true, 0.05, 0),       // monthly, immediate
        Make(40, 0, 25, 4, false, 0.04, 0),        // temporary
        Make(40, 0, 25.4, 4, false, 0.04, 0),      // fractional last payment
        Make(50, 15, 300, 12, false, 0.05, 0),     // deferred
        Make(50, 15, 10, 12, true, 0.05, 0, 0, 1), // deferred temporary, no mortality in the deferral
        Make(65, 0, 300, 12, false, 0.05, 0.03),   // with a yearly increase
        Make(65, 2, 300, 12, true, 0.05, 0.02),
        Make(65, 0, 300, 12, false, 0.05, 0, 10),  // ten years certain, then for life
        Make(60, 5, 300, 12, false, 0.05, 0, 10, -1),  // certain payments reduced for the deferral
        Make(60, 5, 300, 12, false, 0.05, 0, 10, 0),
        Make(110.5, 0, 300, 2, false, 0.05, 0),    // near the end of the table
    };
    for (const Args& a : cases) {
        const double expected = Oracle(Makeham(), a, 120);
        EXPECT_NEAR(SingleAnnuity(Makeham(), a), expected, 1e-12 * expected)
            << a.age << " def " << a.deferral << " n " << a.term << " m " << a.m << " imm " << a.immediate
            << " cola " << a.cola << " certain " << a.certain << " mode " << a.mode;
    }
}

TEST(LifeAnnuityCore, ClosedFormsForConstantMortality) {
    const double i = 0.06, v = 1 / (1 + i), p = 0.9, vp = v * p;
    // Whole life from 40: payments at ages 40 to 100 (q = 1 at 100).
    EXPECT_NEAR(SingleAnnuity(Constant(), Make(40, 0, 300, 1, false, i, 0)), (1 - std::pow(vp, 61)) / (1 - vp),
                1e-12);
    // Temporary for 20 years: 20 full payments and one of weight 0.
    EXPECT_NEAR(SingleAnnuity(Constant(), Make(40, 0, 20, 1, false, i, 0)), (1 - std::pow(vp, 20)) / (1 - vp),
                1e-12);
    // Deferred 10 years, no mortality during the deferral: interest only.
    EXPECT_NEAR(SingleAnnuity(Constant(), Make(40, 10, 20, 1, false, i, 0, 0, 1)),
                std::pow(v, 10) * (1 - std::pow(vp, 20)) / (1 - vp), 1e-12);
    // Deferred 10 years with mortality: the pure endowment times the value at 50.
    EXPECT_NEAR(SingleAnnuity(Constant(), Make(40, 10, 20, 1, false, i, 0)),
                std::pow(vp, 10) * (1 - std::pow(vp, 20)) / (1 - vp), 1e-12);
    // An increase of c a year: ratio v p (1 + c).
    const double g = vp * 1.02;
    EXPECT_NEAR(SingleAnnuity(Constant(), Make(40, 0, 20, 1, false, i, 0.02)), (1 - std::pow(g, 20)) / (1 - g),
                1e-12);
}

TEST(LifeAnnuityCore, TimingIdentities) {
    const RateTable& t = Makeham();
    const double i = 0.05, d = i / (1 + i);
    // Due and immediate differ by the first payment.
    EXPECT_NEAR(SingleAnnuity(t, Make(65, 0, 300, 1, false, i, 0)),
                1 + SingleAnnuity(t, Make(65, 0, 300, 1, true, i, 0)), 1e-12);
    // At 0 % a yearly due whole-life annuity is the curtate expectation + 1.
    double e = 0;
    for (int k = 1; 65 + k <= 121; ++k) e += t.Lx(65 + k) / t.Lx(65);
    EXPECT_NEAR(SingleAnnuity(t, Make(65, 0, 300, 1, false, 0, 0)), e + 1, 1e-12);
    // Linear survivorship between whole ages makes the m-thly value exact in
    // the yearly one.
    const double ax = SingleAnnuity(t, Make(65, 0, 300, 1, false, i, 0));
    for (int m : {2, 4, 12}) {
        const double im = m * (std::pow(1 + i, 1.0 / m) - 1), dm = m * (1 - std::pow(1 + i, -1.0 / m));
        const double alpha = i * d / (im * dm), beta = (i - im) / (im * dm);
        EXPECT_NEAR(SingleAnnuity(t, Make(65, 0, 300, m, false, i, 0)), alpha * ax - beta, 1e-11) << m;
    }
    // Deferred = pure endowment x value at the deferred age.
    const double nEx = std::pow(1 + i, -10) * t.Lx(70) / t.Lx(60);
    EXPECT_NEAR(SingleAnnuity(t, Make(60, 10, 300, 12, false, i, 0)),
                nEx * SingleAnnuity(t, Make(70, 0, 300, 12, false, i, 0)), 1e-12);
    EXPECT_NEAR(SingleAnnuity(t, Make(60.25, 10, 15, 12, true, i, 0)),
                std::pow(1 + i, -10) * t.Lx(70.25) / t.Lx(60.25) *
                    SingleAnnuity(t, Make(70.25, 0, 15, 12, true, i, 0)),
                1e-12);
}

TEST(LifeAnnuityCore, CertainPeriodEndingInsideAPayment) {
    const RateTable& t = Makeham();
    // Yearly payments, 2.5 years certain: payment 2 is half certain.
    Args a = Make(80, 0, 300, 1, false, 0.05, 0, 2.5);
    const double p2 = t.Lx(82) / t.Lx(80);
    const double plain = SingleAnnuity(t, Make(80, 0, 300, 1, false, 0.05, 0));
    const double v = 1 / 1.05;
    const double expected = plain + v * (1 - t.Lx(81) / t.Lx(80)) + v * v * 0.5 * (1 - p2);
    EXPECT_NEAR(SingleAnnuity(t, a), expected, 1e-12);
    // A certain fraction at least as large as the last weight makes the last
    // payment wholly certain: 2.5 years certain on a 2.5-year term.
    a.term = 2.5;
    const double last = SingleAnnuity(t, a);
    EXPECT_NEAR(last, 1 + v + v * v * 0.5, 1e-12);
}

TEST(LifeAnnuityCore, NotANumberGivesTheFailureValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SingleAnnuity(Makeham(), Make(65, 0, 300, 12, false, nan, 0)), qnFailureValue);
    EXPECT_EQ(SingleAnnuity(Makeham(), Make(65, 0, 300, 12, false, 0.05, nan)), qnFailureValue);
    EXPECT_EQ(JointAnnuity(Makeham(), Make(65, 0, 300, 12, false, 0.05, nan), 60), qnFailureValue);
}

TEST(LifeAnnuityCore, SelectFormOfAnUltimateTableGivesTheSameValue) {
    const RateTable select = MakeTriangularOf(Makeham());
    for (int m : {1, 12}) {
        const Args a = Make(65, 3, 300, m, false, 0.05, 0);
        // The select form also counts a payment exactly at the end of the
        // table, which carries no survivors.
        EXPECT_NEAR(SingleAnnuity(select, a), SingleAnnuity(Makeham(), a), 1e-12) << m;
    }
}

TEST(LifeAnnuityCore, AnnuityInPaymentReadsTheColaOnTheContractsClock) {
    // Monthly payments with 3 % yearly increases started 2.3 years ago; the
    // life is 65 now.
    const RateTable& t = Makeham();
    Rates r(0.05, 0.03);
    double deferral = -2.3, term = 300;
    bool immediate = false;
    const qnColaClock clock = qnPaymentsFromNow(deferral, nullptr, &term, immediate, 12);
    const qnPaymentSchedule s = t.view.Schedule(65, 65, 65 + deferral, term, 12, false);
    qnPaymentIterator it(r.interest, r.cola, s, false, clock);
    qnSurvivorship w(s, t.view);
    const double value = qnLifeAnnuityCore(s, it, w, nullptr, -1, 0.0, 0);
    double expected = 0;
    for (int k = 0;; ++k) {
        const double time = 1.0 / 30 + k / 12.0;
        if (65 + time >= 121 - 1e-9) break;
        const double increases = std::floor(2.3 + time + 1e-9);
        expected += std::pow(1.03, increases) * std::pow(1.05, -time) * t.Lx(65 + time) / t.Lx(65) / 12;
    }
    EXPECT_NEAR(value, expected, 1e-12 * expected);
}

TEST(JointAnnuityCores, JointAndLastSurvivorIdentities) {
    const RateTable& t = Makeham();
    for (const Args& a : {Make(65, 0, 300, 12, false, 0.05, 0), Make(60, 5, 20, 4, true, 0.04, 0.02),
                          Make(65, 0, 300, 1, false, 0.0, 0)}) {
        for (double age2 : {62.0, 95.0}) {
            const double x = SingleAnnuity(t, a);
            Args b = a;
            b.age = age2;
            const double y = SingleAnnuity(t, b);
            const double xy = JointAnnuity(t, a, age2);
            EXPECT_NEAR(JointAnnuity(t, b, a.age), xy, 1e-12);  // symmetric in the lives
            EXPECT_NEAR(LastSurvivorAnnuity(t, a, age2, 1, 1), x + y - xy, 1e-11) << age2;
            EXPECT_NEAR(LastSurvivorAnnuity(t, a, age2, 0, 0), xy, 1e-11);
            // Two-thirds to the survivor.
            const double two = 2.0 / 3;
            EXPECT_NEAR(LastSurvivorAnnuity(t, a, age2, two, two), two * (x + y) + (1 - 2 * two) * xy, 1e-11);
        }
    }
}

TEST(JointAnnuityCores, JointMatchesTheProductOfSurvivals) {
    const RateTable& t = Constant();
    // Both lives p = 0.9: yearly joint annuity for 20 years has ratio v p^2.
    const double g = 0.81 / 1.06;
    EXPECT_NEAR(JointAnnuity(t, Make(40, 0, 20, 1, false, 0.06, 0), 50), (1 - std::pow(g, 20)) / (1 - g), 1e-12);
    // Modes -1 and -2 swap when the lives are swapped.
    const Args a = Make(60, 5, 300, 12, false, 0.05, 0, 0, -1);
    Args b = a;
    b.mode = -2;
    Args swapped = b;
    swapped.age = 70;
    EXPECT_NEAR(JointAnnuity(Makeham(), a, 70), JointAnnuity(Makeham(), swapped, 60), 1e-12);
}

// Joint yearly payments for `term` years on the constant table with
// `certain` years certain.
double JointWithCertain(double term, double certain) {
    const RateTable& t = Constant();
    Rates r(0.06, 0);
    qnPaymentSchedule s1 = t.view.Schedule(40, 40, 40, term, 1, false);
    qnPaymentSchedule s2 = t.view.Schedule(50, 50, 50, term, 1, false);
    qnPaymentSchedule c;
    c.InitCertain(-1.0, 40, 40, certain, 1, 0, 30000, false);
    qnSurvivorship w1(s1, t.view), w2(s2, t.view);
    qnPaymentIterator it(r.interest, r.cola, s1, false);
    return qnJointAnnuityCore(s1, s2, it, w1, w2, nullptr, c.paymentCount - 1, c.lastWeight, 0);
}

TEST(JointAnnuityCores, CertainPeriodEndingOnTheLastJointPayment) {
    const double v = 1 / 1.06, pp = 0.81;
    double certain5 = 0;
    for (int k = 0; k < 5; ++k) certain5 += std::pow(v, k);
    // The certain period ends in the last payment, which weighs 0.
    EXPECT_NEAR(JointWithCertain(5, 5), certain5, 1e-12);
    // Half of payment 4 is certain, half depends on both lives.
    EXPECT_NEAR(JointWithCertain(5, 4.5),
                certain5 - std::pow(v, 4) + std::pow(v, 4) * (0.5 * std::pow(pp, 4) + 0.5), 1e-12);
    // A half last payment inside the certain period is wholly certain.
    EXPECT_NEAR(JointWithCertain(5.5, 5.5), certain5 + 0.5 * std::pow(v, 5), 1e-12);
}

TEST(CertainAnnuityCores, SumOfWeightedPayments) {
    Rates r(0.0, 0.0);
    qnPaymentSchedule s;
    s.SetCertainOnly(0.0, 10.5, 12);
    qnPaymentIterator it(r.interest, r.cola, s, false);
    EXPECT_NEAR(qnCertainAnnuityCore(0, s, it, nullptr, 1.0), 10.5, 1e-12);
    Rates five(0.05, 0.0);
    const double v = 1 / 1.05;
    s.SetCertainOnly(2.0, 3.0, 1);
    qnPaymentIterator a(five.interest, five.cola, s, false);
    const double expected = 0.5 * (v * v + v * v * v + v * v * v * v);
    EXPECT_NEAR(qnCertainAnnuityCore(0, s, a, nullptr, 0.5), expected, 1e-12);
    qnPaymentIterator b(five.interest, five.cola, s, false);
    EXPECT_NEAR(qnJointCertainAnnuityCore(0, 0, s, b, nullptr, 0.5, 0.5), expected / 2, 1e-12);
    qnPaymentIterator c(five.interest, five.cola, s, false);
    EXPECT_NEAR(qnLastSurvivorCertainCore(0, 0, s, c, nullptr, 0.5, 1.0, 0.5, 0.5), expected, 1e-12);
}

// The certain cores' rows show each payment's time and each life's age at
// it, in every family's columns, and the single and joint rows each life's
// weight (its survival to the certain payments).
TEST(CertainAnnuityCores, RowsShowTheLivesAgesAndWeights) {
    namespace layout = qn::core::layout;
    Rates five(0.05, 0.0);
    qnPaymentSchedule s;
    s.SetCertainOnly(2.0, 3.0, 4);
    const struct {
        const char* family;
        int age1Column, age2Column;        // -1: none
        int weight1Column, weight2Column;  // -1: none
    } families[] = {{"single", layout::single_life::kAge, -1, layout::single_life::kSurvival, -1},
                    {"joint", layout::joint_life::kAge1, layout::joint_life::kAge2, layout::joint_life::kSurvival1,
                     layout::joint_life::kSurvival2},
                    {"last survivor", layout::joint_survivor::kAge1, layout::joint_survivor::kAge2, -1, -1}};
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(families[f].family);
        qnDetailMemory detail(4);
        ASSERT_TRUE(detail);
        detail->request = 1;
        qnPaymentIterator it(five.interest, five.cola, s, false);
        if (f == 0) qnCertainAnnuityCore(64.5, s, it, detail.get(), 0.75);
        if (f == 1) qnJointCertainAnnuityCore(64.5, 61.25, s, it, detail.get(), 0.75, 0.5);
        if (f == 2) qnLastSurvivorCertainCore(64.5, 61.25, s, it, detail.get(), 1.0, 1.0, 0.5, 0.5);
        ASSERT_GE(detail->rowCount, 12);
        for (int k = 0; k < detail->rowCount; ++k) {
            const double* r = qnDetailRow(detail.get(), k);
            const double t = r[layout::single_life::kTime];
            EXPECT_NEAR(t, 2.0 + k / 4.0, 1e-14) << k;
            EXPECT_EQ(r[families[f].age1Column], 64.5 + t) << k;
            if (families[f].age2Column >= 0) {
                EXPECT_EQ(r[families[f].age2Column], 61.25 + t) << k;
            }
            if (families[f].weight1Column >= 0) {
                EXPECT_EQ(r[families[f].weight1Column], 0.75) << k;
            }
            if (families[f].weight2Column >= 0) {
                EXPECT_EQ(r[families[f].weight2Column], 0.5) << k;
            }
        }
    }
}

TEST(AnnuityDetail, RowsAddUpToTheValue) {
    qnDetailMemory detail(12);
    ASSERT_TRUE(detail);
    Args a = Make(65, 0, 300, 12, false, 0.05, 0.03);
    a.detail = detail.get();
    const double value = SingleAnnuity(Makeham(), a);
    ASSERT_EQ(detail->rowCount, 672);
    ASSERT_EQ(detail->valuesPerRow, 6);
    double sum = 0;
    for (int k = 0; k < 672; ++k) sum += qnDetailRow(detail.get(), k)[5];
    EXPECT_NEAR(sum, value, 1e-12);
    const double* first = qnDetailRow(detail.get(), 0);
    EXPECT_EQ(first[0], 0.0);
    EXPECT_EQ(first[1], 65.0);
    EXPECT_NEAR(first[2], 1.0 / 12, 1e-15);
    EXPECT_NEAR(first[3], 1.0, 1e-14);
    const double* year1 = qnDetailRow(detail.get(), 12);
    EXPECT_NEAR(year1[2], 1.03 / 12, 1e-15);
    const double* cleared = qnDetailRow(detail.get(), 672);
    EXPECT_EQ(cleared[0], 0.0);
    EXPECT_EQ(cleared[5], 0.0);
    EXPECT_EQ(cleared[4], qnDetailRow(detail.get(), 671)[4]);
}

TEST(AnnuityDetail, YearlyDiscountColumn) {
    qnDetailMemory detail(2);
    detail->request = 2;
    Args a = Make(65, 0, 29.5, 2, false, 0.05, 0);
    a.detail = detail.get();
    SingleAnnuity(Makeham(), a);
    ASSERT_EQ(detail->valuesPerRow, 7);
    EXPECT_EQ(detail->rowCount, 60);
    for (int k = 0; k <= 31; ++k) EXPECT_NEAR(qnDetailRow(detail.get(), k)[6], std::pow(1.05, -k), 1e-15) << k;
}

TEST(AnnuityDetail, ARecordTooSmallFailsWithoutWriting) {
    // A record taken for a monthly frequency cannot hold daily payments from
    // age 20 for life; a record for the daily frequency can.
    qnDetailMemory small(12);
    const std::int64_t capacity = qnDetailRowCapacity(small.get(), 1);
    double* guard = small->rows + capacity - 1;
    *guard = 12345.0;
    Args a = Make(20, 0, 300, 366, false, 0.05, 0);
    a.detail = small.get();
    EXPECT_EQ(SingleAnnuity(Makeham(), a), qnFailureValue);
    EXPECT_EQ(small->rowCount, 0);
    EXPECT_EQ(*guard, 12345.0);
    EXPECT_EQ(JointAnnuity(Makeham(), a, 25), qnFailureValue);
    EXPECT_EQ(LastSurvivorAnnuity(Makeham(), a, 25, 1, 1), qnFailureValue);
    qnDetailMemory large(366);
    a.detail = large.get();
    const double value = SingleAnnuity(Makeham(), a);
    a.detail = nullptr;
    EXPECT_NEAR(value, SingleAnnuity(Makeham(), a), 1e-12);
}

// Flat interest, no increase (at one payment a year, any increase) and no
// detail record take the year-at-a-time sum; a detail record forces the
// payment-by-payment loop on the same schedule. Both must agree to rounding
// at every age and frequency, for due and immediate, deferred and temporary
// forms, on ultimate and select views; at one payment a year, with a
// yearly increase, to the bit on the ultimate view.
TEST(LifeAnnuityCore, YearAtATimeSumMatchesThePaymentLoop) {
    const RateTable select = MakeTriangularOf(Makeham());
    struct Shape {
        double deferral, term;
        bool immediate;
        int mode;
    };
    const Shape shapes[] = {{0, 300, false, 0}, {0, 300, true, 0}, {7.25, 300, false, 1}, {3, 10.4, true, 0}};
    for (const RateTable* t : {&Makeham(), &select}) {
        for (int m : {1, 2, 4, 12, 365}) {
            qnDetailMemory detail(m);
            ASSERT_TRUE(detail);
            for (const Shape& shape : shapes) {
                for (double age = 20; age <= 120.5; age += age < 110 ? 1.0 : 0.5) {
                    Args a = Make(age, shape.deferral, shape.term, m, shape.immediate, 0.05, 0, 0, shape.mode);
                    const double byYear = SingleAnnuity(*t, a);
                    a.detail = detail.get();
                    const double byPayment = SingleAnnuity(*t, a);
                    ASSERT_NEAR(byYear, byPayment, 5e-13 * std::max(1.0, std::abs(byPayment)))
                        << "age " << age << " m " << m << " deferral " << shape.deferral << " term " << shape.term;
                    if (m != 1) continue;
                    Args rated = Make(age, shape.deferral, shape.term, m, shape.immediate, 0.05, 0.03, 0, shape.mode);
                    const double ratedByYear = SingleAnnuity(*t, rated);
                    rated.detail = detail.get();
                    const double ratedByPayment = SingleAnnuity(*t, rated);
                    if (t == &Makeham()) {
                        ASSERT_EQ(ratedByYear, ratedByPayment) << "age " << age << " deferral " << shape.deferral;
                    } else {
                        ASSERT_NEAR(ratedByYear, ratedByPayment, 5e-13 * std::max(1.0, std::abs(ratedByPayment)))
                            << "age " << age << " deferral " << shape.deferral << " term " << shape.term;
                    }
                }
            }
        }
    }
}

// The same for the two-life annuities without a certain period: joint life,
// and last survivor with the whole, two thirds and none of the payment
// going on to the survivor; the second life's years of age turn at other
// payments than the first's.
TEST(JointAnnuityCores, SumsByRunsMatchThePaymentLoop) {
    const RateTable select = MakeTriangularOf(Makeham());
    qnDetailMemory detail(366);
    ASSERT_TRUE(detail);
    struct Shape {
        double deferral, term;
        bool immediate;
        int mode;
    };
    const Shape shapes[] = {{0, 300, false, 0}, {0, 300, true, 0}, {7.25, 300, false, 1}, {3, 10.4, true, -2}};
    for (const RateTable* t : {&Makeham(), &select}) {
        for (int m : {1, 2, 4, 12, 365}) {
            for (const Shape& shape : shapes) {
                for (double age = 20; age <= 120.5; age += age < 110 ? 1.0 : 0.5) {
                    const double age2 = age < 60 ? age + 7.4 : age - 11.7;
                    auto compare = [&](const char* what, auto value) {
                        Args a = Make(age, shape.deferral, shape.term, m, shape.immediate, 0.05, 0, 0, shape.mode);
                        const double byRuns = value(a);
                        a.detail = detail.get();
                        const double byPayment = value(a);
                        if (m == 1) {
                            ASSERT_EQ(byRuns, byPayment) << what << " age " << age;
                        } else {
                            ASSERT_NEAR(byRuns, byPayment, 5e-13 * std::abs(byPayment))
                                << what << " age " << age << " m " << m << " deferral " << shape.deferral
                                << " term " << shape.term;
                        }
                    };
                    compare("joint", [&](const Args& a) { return JointAnnuity(*t, a, age2); });
                    compare("last survivor", [&](const Args& a) { return LastSurvivorAnnuity(*t, a, age2, 1, 1); });
                    compare("two thirds", [&](const Args& a) {
                        return LastSurvivorAnnuity(*t, a, age2, 2.0 / 3, 2.0 / 3);
                    });
                    compare("to neither", [&](const Args& a) { return LastSurvivorAnnuity(*t, a, age2, 0, 0); });
                }
            }
        }
    }
}

}  // namespace
