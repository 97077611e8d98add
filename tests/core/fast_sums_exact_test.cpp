// The fast sums at several payments a year (the single-life sum by years
// of age, the two-life and cover sums by runs) on a table on which every
// step of them is exact: l values are whole numbers whose yearly deaths the
// frequency divides, so that l at every payment is a whole number (the
// table is linear within a year), the l at each life's start is a power of
// two, the frequency is a power of two (its period exact) and the interest
// is 0. Each value is then a sum of products of whole numbers by powers of
// two within 53 bits: the sum is exact, and so is the value written as a
// fraction from the payments' own l values, with no rounding to allow for.
// A change that moves a fast sum's value by one ulp fails here.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

using namespace engine_test;

constexpr int kFirstAge = 60, kLastAge = 100;
constexpr double kL60 = 1048576.0, kL62 = 262144.0;  // 2^20 and 2^18

// l at whole ages 60 to 106 (0 from 101 on): 2^20 at 60, 2^18 at 62, and
// deaths that are multiples of 4 every year.
std::vector<double> WholeL() {
    std::vector<double> l = {kL60, kL60 - 393216.0, kL62};
    for (int y = 62; y < kLastAge; ++y) l.push_back(l.back() - 4.0 * (500 + 23 * (y - 62)));
    while (l.size() < static_cast<std::size_t>(kLastAge + 6 - kFirstAge)) l.push_back(0.0);
    return l;
}

RateTable ExactTable() {
    const std::vector<double> l = WholeL();
    std::vector<double> q;
    for (int x = kFirstAge; x <= kLastAge; ++x) q.push_back(1.0 - l[x + 1 - kFirstAge] / l[x - kFirstAge]);
    RateTable t;
    auto rates = std::make_unique<qnUltimateArray>(static_cast<std::int16_t>(kFirstAge),
                                                   static_cast<std::int16_t>(kLastAge), q.data());
    rates->SetKind(qnKindMortality);
    rates->SetAgeFills(qnFillUnset, 1);
    auto survivorship = std::make_unique<qnUltimateArray>(static_cast<std::int16_t>(kFirstAge),
                                                          static_cast<std::int16_t>(kLastAge + 5));
    survivorship->SetKind(qnKindMortality);
    survivorship->SetAgeFills(qnFillUnset, 0);
    for (std::size_t i = 0; i < l.size(); ++i) survivorship->Data()[i] = l[i];
    t.view = qnSurvivorshipTable::FromArrays(*rates, *survivorship);
    t.rates = std::move(rates);
    t.survivorship = std::move(survivorship);
    t.l = l;
    t.firstAge = kFirstAge;
    return t;
}

// l at payment j of a year of age (j / m into it), a whole number.
std::int64_t LAt(const std::vector<double>& l, int age, int j, int m) {
    const std::size_t i = static_cast<std::size_t>(age - kFirstAge);
    const auto low = static_cast<std::int64_t>(l[i]), high = static_cast<std::int64_t>(l[i + 1]);
    return low - (low - high) / m * j;
}

// The payments of a due annuity from a whole age, m a year, for `years`
// (whole) or to the end of the table: their l values, in time order.
std::vector<std::int64_t> PaymentLs(const std::vector<double>& l, int age, int years, int m) {
    std::vector<std::int64_t> out;
    for (int y = age; y < age + years && y <= kLastAge; ++y)
        for (int j = 0; j < m; ++j) out.push_back(LAt(l, y, j, m));
    return out;
}

struct Case {
    int m;
    int years;  // a term, or 300 for life
};

TEST(FastSumsAtSeveralPaymentsAYear, AreExactOnATableOnWhichEveryStepIsExact) {
    const RateTable t = ExactTable();
    const std::vector<double>& l = t.l;
    for (const Case c : {Case{2, 300}, Case{4, 300}, Case{2, 10}, Case{4, 10}, Case{4, 1}}) {
        Args a;
        a.age = 60;
        a.term = c.years;
        a.m = c.m;
        a.i = 0.0;
        const std::vector<std::int64_t> l1 = PaymentLs(l, 60, c.years, c.m), l2 = PaymentLs(l, 62, c.years, c.m);
        // Sums of whole numbers, within 53 bits: each converts exactly, and
        // the divisions are by powers of two.
        std::int64_t single = 0, joint = 0, either = 0;
        for (std::size_t k = 0; k < l1.size(); ++k) single += l1[k];
        for (std::size_t k = 0; k < l1.size() && k < l2.size(); ++k) joint += l1[k] * l2[k];
        for (std::size_t k = 0; k < l1.size() || k < l2.size(); ++k) {
            const std::int64_t p1 = k < l1.size() ? l1[k] : 0, p2 = k < l2.size() ? l2[k] : 0;
            either += p1 * static_cast<std::int64_t>(kL62) + p2 * static_cast<std::int64_t>(kL60) - p1 * p2;
        }
        ASSERT_LT(either, std::int64_t{1} << 53);
        const double m = c.m;
        const double deaths = kL60 - (c.years >= 41 ? 0.0 : l[static_cast<std::size_t>(c.years)]);
        const struct {
            const char* what;
            double fast, exact;
        } checks[] = {
            {"single life, by years of age", SingleAnnuity(t, a), static_cast<double>(single) / kL60 / m},
            {"joint life, by runs", JointAnnuity(t, a, 62), static_cast<double>(joint) / (kL60 * kL62) / m},
            {"last survivor, by runs", LastSurvivorAnnuity(t, a, 62, 1, 1),
             static_cast<double>(either) / (kL60 * kL62) / m},
            {"cover, by runs", SingleInsurance(t, a), deaths / kL60},
        };
        for (const auto& check : checks)
            EXPECT_EQ(check.fast, check.exact) << check.what << ", m = " << c.m << ", " << c.years << " years";
    }
}

}  // namespace
