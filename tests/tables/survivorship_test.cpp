// Survivorship arrays built from rates and the life-table queries on them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "code_of.h"
#include "tables/generational_array.h"
#include "tables/survivorship_builder.h"
#include "tables/ultimate_array.h"

namespace {

qnUltimateArray Survivors(std::vector<double> l) {
    return qnUltimateArray(0, static_cast<std::int16_t>(l.size() - 1), l.data());
}

TEST(UltimateSurvivorship, QueriesOnAShortArray) {
    const qnUltimateArray v = Survivors({1000000, 900000, 500000, 0, 0});
    EXPECT_DOUBLE_EQ(v.LifeExpectancy(0, 0.0), 1.9);
    EXPECT_DOUBLE_EQ(v.InterpolateAt(0, 0.5), 950000.0);
    EXPECT_DOUBLE_EQ(v.SurvivalProbability(0, 0.5, 2, 0.0), 500000.0 / 950000.0);
    EXPECT_DOUBLE_EQ(v.TimeToSurvivalFraction(0, 0.0, 0.5), 2.0);
    // Survive to 1, then die within a year: (900000 - 500000) / 1000000.
    EXPECT_DOUBLE_EQ(v.DeferredDeathProbability(0, 0.0, 1, 0.0), 0.4);
    // Half way: 0.5 * 0.4 + 0.5 * 0.5.
    EXPECT_DOUBLE_EQ(v.DeferredDeathProbability(0, 0.0, 1, 0.5), 0.45);
    EXPECT_DOUBLE_EQ(v.DeferredDeathProbability(0, 0.0, 3, 0.0), 0.0);  // past the end reads 0
}

TEST(UltimateSurvivorship, AStartWithoutSurvivorsAnswersZero) {
    const qnUltimateArray v = Survivors({1000000, 900000, 0, 0, 0});
    EXPECT_EQ(v.LifeExpectancy(2, 0.0), 0.0);
    EXPECT_EQ(v.SurvivalProbability(3, 0.0, 4, 0.0), 0.0);
    EXPECT_EQ(v.DeferredDeathProbability(3, 0.0, 4, 0.0), 0.0);
    EXPECT_EQ(v.TimeToSurvivalFraction(2, 0.0, 0.5), 0.0);
}

TEST(UltimateSurvivorship, TimeToFractionStopsAtTheEndOfTheArray) {
    // No final 0 and fractions that are never reached: the scan must end
    // inside the array.
    const qnUltimateArray v = Survivors({1000000, 900000, 800000});
    EXPECT_TRUE(std::isfinite(v.TimeToSurvivalFraction(0, 0.0, 0.1)));
    EXPECT_TRUE(std::isfinite(v.TimeToSurvivalFraction(0, 0.0, -1.0)));
    EXPECT_TRUE(std::isnan(v.TimeToSurvivalFraction(0, 0.0, std::nan(""))));
}

TEST(SurvivorshipBuilder, UltimateRates) {
    const double q[] = {0.1, 0.5, 1.0};
    qnUltimateArray rates(100, 102, q);
    rates.SetKind(qnKindMortality);
    auto built = qnBuildSurvivorshipArray(rates);
    auto* l = dynamic_cast<qnUltimateArray*>(built.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->FirstAge(), 100);
    EXPECT_EQ(l->LastAge(), 107);
    const std::vector<double> want = {1000000, 900000, 450000, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<double>(l->Data(), l->Data() + l->Count()), want);
    EXPECT_EQ(l->Value(110), 0.0);
    EXPECT_EQ(CodeOf([&] { l->Value(99); }), qnErrIndex);
    // Trapezoids: 0.95 + 0.675 + 0.225.
    EXPECT_DOUBLE_EQ(l->LifeExpectancy(0, 0.0), 1.85);
    EXPECT_DOUBLE_EQ(l->LifeExpectancy(1, 0.0), (1.0 + 0.5) / 2 + 0.25);
}

TEST(SurvivorshipBuilder, SelectRatesAreRefused) {
    std::int16_t lengths[1] = {1};
    std::int32_t offsets[1] = {0};
    qnSelectandUltimateArray s(20, 30, 20, 20, lengths, offsets);
    s.SetKind(qnKindMortality);
    EXPECT_EQ(CodeOf([&] { qnBuildSurvivorshipArray(s); }), qnErrSurvivorshipDimension);
}

// Triangular rates from an ultimate table: row r follows the cohort of age r.
struct TriangularFixture : ::testing::Test {
    std::vector<double> q;
    std::unique_ptr<qnUltimateArray> ultimate;
    std::unique_ptr<qnGenerationalArray> rates;
    std::unique_ptr<qnArrayType> ultimateL, triangularL;
    void Build(std::vector<double> rateValues) {
        q = std::move(rateValues);
        ultimate = std::make_unique<qnUltimateArray>(60, static_cast<std::int16_t>(60 + q.size() - 1), q.data());
        ultimate->SetKind(qnKindMortality);
        rates = qnUltimateToGenerational(*ultimate);
        ultimateL = qnBuildSurvivorshipArray(*ultimate);
        triangularL = qnBuildSurvivorshipArray(*rates);
    }
    const qnUltimateArray& U() const { return dynamic_cast<const qnUltimateArray&>(*ultimateL); }
    const qnGenerationalArray& G() const { return dynamic_cast<const qnGenerationalArray&>(*triangularL); }
};

TEST_F(TriangularFixture, FirstRowWithoutBlendingMatchesTheUltimateForm) {
    Build({0.1, 0.2, 0.3, 0.5, 1.0});
    EXPECT_EQ(G().FirstRow(), 60);
    EXPECT_EQ(G().LastRow(), 70);
    EXPECT_EQ(G().ValueAt(70, 0), 0.0);  // a row past the rates starts at 0
    EXPECT_DOUBLE_EQ(G().LifeExpectancy(0, 0.0, 0, 0.25), U().LifeExpectancy(0, 0.25));
    EXPECT_DOUBLE_EQ(G().InterpolateAt(0, 0.0, 2, 0.3), U().InterpolateAt(2, 0.3));
    EXPECT_DOUBLE_EQ(G().SurvivalProbability(0, 0.0, 1, 0.5, 3, 0.0), U().SurvivalProbability(1, 0.5, 3, 0.0));
    EXPECT_DOUBLE_EQ(G().DeferredDeathProbability(0, 0.0, 0, 0.0, 2, 0.5),
                     U().DeferredDeathProbability(0, 0.0, 2, 0.5));
    EXPECT_DOUBLE_EQ(G().TimeToSurvivalFraction(0, 0.0, 0, 0.0, 0.5), U().TimeToSurvivalFraction(0, 0.0, 0.5));
    // The triangular form caps probabilities at 1.
    EXPECT_EQ(G().SurvivalProbability(0, 0.0, 2, 0.0, 0, 0.0), 1.0);
    EXPECT_GT(U().SurvivalProbability(2, 0.0, 0, 0.0), 1.0);
    EXPECT_EQ(G().GetRowLastValue(-1), -1.0);
    EXPECT_EQ(G().GetRowLastValue(11), -1.0);
}

TEST_F(TriangularFixture, ClosingCellCarriesTheNextRowBackOneYear) {
    // With a constant rate q the next row, carried back, is 1e6 / (1 - q),
    // and blending in any select fraction changes nothing.
    Build(std::vector<double>(40, 0.1));
    EXPECT_NEAR(G().GetRowLastValue(0), 1000000.0 / 0.9, 1e-6);
    for (double c : {0.25, 0.5, 0.9}) {
        EXPECT_NEAR(G().InterpolateAt(3, c, 4, 0.5), G().InterpolateAt(3, 0.0, 4, 0.5), 1e-6) << c;
        EXPECT_NEAR(G().LifeExpectancy(3, c, 0, 0.0), G().LifeExpectancy(3, 0.0, 0, 0.0), 1e-9) << c;
    }
}

// A select age between two issue ages blends their rows. Ultimate q = 0.1
// from 60 to 63 and 1 at 64; one select year with q = 0.05 for issue ages 60
// and 61. Row 60: l = 1e6, 950000, 855000, 769500, 692550; row 61: 1e6,
// 950000, 855000, 769500. Closing cell of row 60 (row 61 carried back):
// k = (0.95 + 0.95) / 2 - (950000 + 855000) / 2 / 1950000 = 19 / 39,
// X = (1950000 / 4 - 1e6 k / 2) / (k / 2) = 19025000 / 19.
// Select age 60.5 (c = 0.5): A(t) = 0.5 l60(t) + 0.5 (1e6 / X) l61(t - 1),
// A(0) = 1e6, A(1) = 475000 + 0.5e12 / X = 974342.96977...,
// A(2) = 427500 + 0.5e6 * 950000 / X = 901875.82128...
// l at 60.5 = (A(0) + A(1)) / 2 = 987171.48488...; one year on from there,
// (A(1) + A(2)) / 2 / that = 0.95030033777...
TEST(SurvivorshipBuilder, FractionalSelectAgeBlendsTwoIssueAgesRows) {
    const double ultimate[] = {0.1, 0.1, 0.1, 0.1, 1.0};
    const std::int16_t lengths[] = {1, 1};
    const std::int32_t offsets[] = {0, 1};
    const double select[] = {0.05, 0.05};
    qnSelectandUltimateArray s(60, 64, ultimate, 60, 61, lengths, offsets, select);
    s.SetKind(qnKindMortality);
    auto rates = qnSelectToGenerational(s);
    rates->SetKind(qnKindMortality);
    const auto built = qnBuildSurvivorshipArray(*rates);
    const auto& l = dynamic_cast<const qnGenerationalArray&>(*built);
    EXPECT_NEAR(l.GetRowLastValue(0), 19025000.0 / 19.0, 1e-6);
    const double X = 19025000.0 / 19.0;
    const double a1 = 475000.0 + 0.5e12 / X, a2 = 427500.0 + 0.5e6 * 950000.0 / X;
    EXPECT_NEAR(a1, 974342.96977, 1e-5);
    EXPECT_NEAR(l.InterpolateAt(0, 0.5, 1, 0.0), a1, 1e-6);
    EXPECT_NEAR(l.InterpolateAt(0, 0.5, 0, 0.5), (1e6 + a1) / 2.0, 1e-6);
    EXPECT_NEAR(l.SurvivalProbability(0, 0.5, 0, 0.5, 1, 0.5), (a1 + a2) / (1e6 + a1), 1e-12);
    EXPECT_NEAR(l.SurvivalProbability(0, 0.5, 0, 0.5, 1, 0.5), 0.9503003377760, 1e-12);
    // No fraction: row 60 alone; a whole fraction is not asked for (the next row is).
    EXPECT_NEAR(l.SurvivalProbability(0, 0.0, 0, 0.0, 2, 0.0), 0.855, 1e-12);
}

TEST_F(TriangularFixture, TimeToFractionStopsAtTheEndOfTheRow) {
    Build({0.1, 0.2, 0.3, 0.5, 1.0});
    for (const double p : {0.0, -1.0, -1e300}) {
        const double t = G().TimeToSurvivalFraction(0, 0.0, 1, 0.5, p);
        EXPECT_TRUE(std::isfinite(t)) << p;
        EXPECT_LE(t, 10.0) << p;  // the row's cells end 10.5 years from its first
    }
    EXPECT_DOUBLE_EQ(G().TimeToSurvivalFraction(0, 0.0, 1, 0.5, 0.0), U().TimeToSurvivalFraction(1, 0.5, 0.0));
}

// A decrement table whose last rate leaves lives at the age after its last,
// L + 1: the builder gives the row of L + 1 a radix for the year of rate 1
// that follows (the row of L + 2 stays empty), carries it back to row L at
// row L's own rate so that a select age between the two reads row L, and
// qnLivesPastLastAge reads the decision back; a last rate of 1 on every
// row, and a mortality table, leave nobody.
TEST(SurvivorshipBuilder, TheRowAfterTheLastRatesHoldsWhomSomeRowLeavesThere) {
    const struct {
        const char* what;
        std::int16_t kind;
        std::vector<double> q;
        bool lives;
    } cases[] = {
        {"termination, last rate 0.5", qnKindTermination, {0.1, 0.2, 0.3, 0.5}, true},
        {"retirement, last rate 1", qnKindRetirement, {0.1, 0.2, 0.3, 1.0}, false},
        {"disability, last rate 0", qnKindDisability, {0.1, 0.2, 0.3, 0.0}, true},
        {"mortality", qnKindMortality, {0.1, 0.2, 0.3, 1.0}, false},
        // A mortality table's last age is certain, whatever rate an array
        // that was never finalised holds there.
        {"mortality, never finalised", qnKindMortality, {0.1, 0.2, 0.3, 0.5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qnUltimateArray ultimate(60, 63, c.q.data());
        ultimate.SetKind(c.kind);
        // Row r holds the rates from age r on, as stored (no conversion
        // makes the last one certain).
        auto rates = std::make_unique<qnGenerationalArray>(60, 63);
        for (int r = 60; r <= 63; ++r)
            for (int t = 0; r + t <= 63; ++t)
                rates->SetValueAt(static_cast<std::int16_t>(r), static_cast<std::int16_t>(t), c.q[r + t - 60]);
        rates->SetKind(c.kind);
        const auto ultimateL = qnBuildSurvivorshipArray(ultimate);
        const auto triangularL = qnBuildSurvivorshipArray(*rates);
        EXPECT_EQ(qnLivesPastLastAge(ultimate, *ultimateL), c.lives);
        EXPECT_EQ(qnLivesPastLastAge(*rates, *triangularL), c.lives);
        const auto& g = dynamic_cast<const qnGenerationalArray&>(*triangularL);
        EXPECT_EQ(g.ValueAt(64, 0), c.lives ? qnSurvivorshipRadix : 0.0);
        EXPECT_EQ(g.ValueAt(64, 1), 0.0);
        EXPECT_EQ(g.ValueAt(65, 0), 0.0);
        if (!c.lives) continue;
        EXPECT_NEAR(g.GetRowLastValue(3), qnSurvivorshipRadix / (1.0 - c.q[3]), 1e-6);
        for (const double fraction : {0.25, 0.5, 0.75})
            EXPECT_NEAR(g.SurvivalProbability(3, fraction, 0, 0.3, 0, 0.8),
                        g.SurvivalProbability(3, 0.0, 0, 0.3, 0, 0.8), 1e-15)
                << fraction;
    }
    // A select table whose last rate is 1 but on its last select age's row.
    const double ultimateRates[] = {0.1, 0.1, 0.1, 1.0};
    const std::int16_t lengths[] = {2, 1};
    const std::int32_t offsets[] = {0, 2};
    const double selectRates[] = {0.05, 1.0, 0.4};
    qnSelectandUltimateArray s(60, 63, ultimateRates, 62, 63, lengths, offsets, selectRates);
    s.SetKind(qnKindRetirement);
    auto rates = qnSelectToGenerational(s);
    const auto built = qnBuildSurvivorshipArray(*rates);
    EXPECT_TRUE(qnLivesPastLastAge(*rates, *built));
    const auto& g = dynamic_cast<const qnGenerationalArray&>(*built);
    EXPECT_EQ(g.ValueAt(62, 2), 0.0);
    EXPECT_NEAR(g.ValueAt(63, 1), 0.6 * qnSurvivorshipRadix, 1e-9);
    EXPECT_EQ(g.ValueAt(64, 0), qnSurvivorshipRadix);
}

}  // namespace

namespace {

// The Standard Ultimate Life Table: Makeham with A = 0.00022,
// B = 0.0000027, c = 1.124 from age 20, published with l(20) = 100,000.
TEST(SurvivorshipBuilder, ReproducesThePublishedStandardUltimateLifeTable) {
    const double A = 0.00022, B = 0.0000027, c = 1.124;
    qnUltimateArray rates(20, 120);
    for (int x = 20; x < 120; ++x)
        rates.SetValue(static_cast<std::int16_t>(x), 1.0 - std::exp(-A - B * std::pow(c, x) * (c - 1) / std::log(c)));
    rates.SetValue(120, 1.0);
    rates.SetKind(qnKindMortality);
    auto l = qnBuildSurvivorshipArray(rates);
    const struct {
        std::int16_t age;
        double published;
    } rows[] = {{50, 98576.4}, {60, 96634.1}, {65, 94579.7}, {70, 91082.4}, {80, 75657.2}};
    for (const auto& row : rows)
        EXPECT_NEAR(l->Value(row.age) / 10.0, row.published, 0.05) << row.age;
}

}  // namespace
