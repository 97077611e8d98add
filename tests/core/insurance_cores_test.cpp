#include "core/insurance_cores.h"

#include <cmath>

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

Args Make(double age, double deferral, double term, int m, double i, double cola = 0, int mode = 0) {
    Args a;
    a.age = age;
    a.deferral = deferral;
    a.term = term;
    a.m = m;
    a.i = i;
    a.cola = cola;
    a.mode = mode;
    return a;
}

// Deaths in each 1/m of a year from the start, paid at its end, cover ending
// at the start + term or the end of the table (121).
double Oracle(const RateTable& t, const Args& a) {
    const double s = a.age + a.deferral;
    const double end = std::min(s + a.term, 121.0);
    const double radix = a.mode == 0 ? t.Lx(a.age) : t.Lx(s);
    double sum = 0;
    for (int k = 0;; ++k) {
        const double from = s + static_cast<double>(k) / a.m;
        if (from >= end - 1e-9) break;
        const double to = std::min(s + (k + 1.0) / a.m, end);
        const double cola = a.cola == 0 ? 1.0 : std::pow(1 + a.cola, std::floor(static_cast<double>(k) / a.m + 1e-12));
        sum += (t.Lx(from) - t.Lx(to)) / radix * std::pow(1 + a.i, -(from - a.age + 1.0 / a.m)) * cola;
    }
    return sum;
}

TEST(SingleLifeInsuranceCore, MatchesThePeriodByPeriodSum) {
    const Args cases[] = {
        Make(65, 0, 300, 1, 0.05),         Make(65, 0, 300, 12, 0.05),   Make(40, 0, 20, 1, 0.04),
        Make(40, 0, 20.5, 4, 0.04),        Make(50, 10, 300, 12, 0.05), Make(50, 10, 15, 12, 0.05, 0, 1),
        Make(65, 0, 300, 12, 0.05, 0.03),
    };
    for (const Args& a : cases) {
        const double expected = Oracle(Makeham(), a);
        EXPECT_NEAR(SingleInsurance(Makeham(), a), expected, 1e-12 * expected)
            << a.age << " def " << a.deferral << " n " << a.term << " m " << a.m << " mode " << a.mode;
    }
}

TEST(SingleLifeInsuranceCore, ClosedFormsAndIdentities) {
    const double i = 0.06, v = 1 / (1 + i), p = 0.9, vp = v * p;
    // Term insurance for 20 years under constant q.
    EXPECT_NEAR(SingleInsurance(Constant(), Make(40, 0, 20, 1, i)), v * 0.1 * (1 - std::pow(vp, 20)) / (1 - vp),
                1e-12);
    // Whole life: A = 1 - d a, yearly and m-thly.
    const RateTable& t = Makeham();
    for (int m : {1, 4, 12}) {
        Args annuity;
        annuity.age = 65;
        annuity.m = m;
        annuity.i = 0.05;
        const double dm = m * (1 - std::pow(1.05, -1.0 / m));
        EXPECT_NEAR(SingleInsurance(t, Make(65, 0, 300, m, 0.05)), 1 - dm * SingleAnnuity(t, annuity), 1e-12) << m;
    }
    // At 0 % everyone dies within the table; the term cover is the death
    // probability.
    EXPECT_NEAR(SingleInsurance(t, Make(65, 0, 300, 12, 0.0)), 1.0, 1e-12);
    EXPECT_NEAR(SingleInsurance(t, Make(65, 0, 10, 12, 0.0)), 1 - t.Lx(75) / t.Lx(65), 1e-12);
    // Paid earlier, worth more.
    EXPECT_GT(SingleInsurance(t, Make(65, 0, 300, 12, 0.05)), SingleInsurance(t, Make(65, 0, 300, 1, 0.05)));
    // Deferred = pure endowment x value at the deferred age.
    EXPECT_NEAR(SingleInsurance(t, Make(55, 10, 300, 12, 0.05)),
                std::pow(1.05, -10) * t.Lx(65) / t.Lx(55) * SingleInsurance(t, Make(65, 0, 300, 12, 0.05)), 1e-12);
}

TEST(TwoLifeInsuranceCores, FirstAndSecondDeathIdentities) {
    const RateTable& t = Makeham();
    for (const Args& base : {Make(60, 0, 300, 12, 0.05), Make(60, 0, 15, 4, 0.04, 0.02), Make(55, 10, 300, 12, 0.05),
                             Make(55, 10, 20, 1, 0.05), Make(60, 0, 300, 1, 0.0)}) {
        for (double age2 : {57.0, 90.0}) {
            Args b = base;
            b.age = age2;
            const double x = SingleInsurance(t, base), y = SingleInsurance(t, b);
            const double xy = FirstDeathInsurance(t, base, age2);
            EXPECT_NEAR(FirstDeathInsurance(t, b, base.age), xy, 1e-12);
            // Second death, deferred forms included: one life may die in the
            // deferral and the other after it.
            EXPECT_NEAR(SecondDeathInsurance(t, base, age2), x + y - xy, 1e-12)
                << base.age << " " << age2 << " def " << base.deferral << " n " << base.term;
        }
    }
    // At 0 % the second death within the table is certain.
    EXPECT_NEAR(SecondDeathInsurance(t, Make(60, 0, 300, 12, 0.0), 70), 1.0, 1e-12);
    // With the deferral counted: 1 - (1 - 10p55)(1 - 10p60).
    const double p1 = t.Lx(65) / t.Lx(55), p2 = t.Lx(70) / t.Lx(60);
    EXPECT_NEAR(SecondDeathInsurance(t, Make(55, 10, 300, 12, 0.0), 60), 1 - (1 - p1) * (1 - p2), 1e-12);
}

TEST(TwoLifeInsuranceCores, ModesScaleByOneLifesDeferralSurvival) {
    const RateTable& t = Makeham();
    const double f1 = t.Lx(65) / t.Lx(55);
    const double none = FirstDeathInsurance(t, Make(55, 10, 300, 12, 0.05, 0, 1), 60);
    EXPECT_NEAR(FirstDeathInsurance(t, Make(55, 10, 300, 12, 0.05, 0, -1), 60), f1 * none, 1e-12);
    const double lsNone = SecondDeathInsurance(t, Make(55, 10, 300, 12, 0.05, 0, 1), 60);
    EXPECT_NEAR(SecondDeathInsurance(t, Make(55, 10, 300, 12, 0.05, 0, -1), 60), f1 * lsNone, 1e-12);
}

TEST(InsuranceDetail, RowsAndTiming) {
    using namespace qn::core::layout::life_insurance;
    qnDetailMemory detail(12);
    Args a = Make(65, 0, 10, 12, 0.05);
    a.detail = detail.get();
    const double value = SingleInsurance(Makeham(), a);
    ASSERT_EQ(detail->valuesPerRow, kColumns);
    ASSERT_EQ(detail->rowCount, 121);
    EXPECT_EQ(detail->timing, 1);
    double sum = 0;
    for (int k = 0; k < 121; ++k) sum += qnDetailRow(detail.get(), k)[kBenefitValue];
    EXPECT_NEAR(sum, value, 1e-15);
    const double* row = qnDetailRow(detail.get(), 0);
    EXPECT_NEAR(row[kTimeAtEnd], 1.0 / 12, 1e-15);  // end of the period
    EXPECT_EQ(row[kAge], 65.0);                     // age at its beginning
    EXPECT_NEAR(row[kDiscount], std::pow(1.05, -1.0 / 12), 1e-13);
    EXPECT_EQ(qnDetailRow(detail.get(), 120)[kMortalityCharge], 0.0);  // the whole term leaves an empty last period
    EXPECT_EQ(qnDetailRow(detail.get(), 121)[kDiscount], qnDetailRow(detail.get(), 120)[kDiscount]);

    qnDetailMemory two(12);
    a.detail = two.get();
    const double ls = SecondDeathInsurance(Makeham(), a, 70);
    ASSERT_EQ(two->valuesPerRow, 11);
    sum = 0;
    for (int k = 0; k < two->rowCount; ++k) sum += qnDetailRow(two.get(), k)[6];
    EXPECT_NEAR(sum, ls, 1e-15);
}

// Flat interest, no increase and no detail record take the sums by runs of
// payments; a detail record forces the payment loop on the same schedules.
// Both agree to rounding at every age and frequency, and to the bit with one
// payment a year, for one life and for the first and the second of two
// deaths, the lives' years of age turning at different payments. The loop
// takes each period's deaths as the difference of two l values walked apart,
// which with daily periods leaves a few 1e-14 of a cover of 1 uncertain
// (the sums take a run's deaths whole and come out closer to the exact
// value); hence the small absolute term.
TEST(InsuranceCores, SumsByRunsMatchThePaymentLoop) {
    const RateTable select = MakeTriangularOf(Makeham());
    qnDetailMemory detail(366);
    ASSERT_TRUE(detail);
    struct Shape {
        double deferral, term;
        int mode;
    };
    const Shape shapes[] = {{0, 300, 0}, {7.25, 300, 1}, {3, 10.4, 0}, {2.5, 300, -1}};
    for (const RateTable* t : {&Makeham(), &select}) {
        for (int m : {1, 2, 4, 12, 365}) {
            for (const Shape& shape : shapes) {
                for (double age = 20; age <= 120.5; age += age < 110 ? 1.0 : 0.5) {
                    const double age2 = age < 60 ? age + 7.4 : age - 11.7;
                    auto compare = [&](const char* what, auto value) {
                        Args a = Make(age, shape.deferral, shape.term, m, 0.05, 0, shape.mode);
                        const double byRuns = value(a);
                        a.detail = detail.get();
                        const double byPayment = value(a);
                        if (m == 1) {
                            ASSERT_EQ(byRuns, byPayment) << what << " age " << age;
                        } else {
                            ASSERT_NEAR(byRuns, byPayment, 5e-13 * std::abs(byPayment) + 5e-14)
                                << what << " age " << age << " m " << m << " deferral " << shape.deferral
                                << " term " << shape.term;
                        }
                    };
                    compare("single", [&](const Args& a) { return SingleInsurance(*t, a); });
                    compare("first death", [&](const Args& a) { return FirstDeathInsurance(*t, a, age2); });
                    compare("second death", [&](const Args& a) { return SecondDeathInsurance(*t, a, age2); });
                }
            }
        }
    }
}

// One death payment a year with a cost of living that grows or falls (1.5 is
// a level multiplier): the value alone, summed without the payment loop,
// against the loop that writes the rows, to the bit.
TEST(InsuranceCores, YearlyCoverWithColaMatchesThePaymentLoop) {
    const RateTable select = MakeTriangularOf(Makeham());
    qnDetailMemory detail(1);
    ASSERT_TRUE(detail);
    const double deferrals[] = {0.0, 0.4, 7.25};
    for (const RateTable* t : {&Makeham(), &select}) {
        for (const double cola : {0.02, -0.01, 0.5, 1.5}) {
            for (const double deferral : deferrals) {
                for (const int mode : {0, 1}) {
                    for (double age = 20; age <= 120.5; age += age < 110 ? 1.0 : 0.5) {
                        Args a = Make(age, deferral, age < 60 ? 300 : 10.4, 1, 0.05, cola, mode);
                        const double value = SingleInsurance(*t, a);
                        a.detail = detail.get();
                        ASSERT_EQ(value, SingleInsurance(*t, a))
                            << "age " << age << " cost of living " << cola << " deferral " << deferral;
                    }
                }
            }
        }
    }
}

}  // namespace
