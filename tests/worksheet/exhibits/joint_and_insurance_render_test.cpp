// Exhibits of the two-life annuities and of the insurances on small
// hand-made records: sizes and headers, what a row's expected payment is,
// the running value, and the ages an insurance record gives.
#include <cmath>
#include <string>
#include <vector>

#include "tests/worksheet/exhibits/exhibit_record.h"
#include "worksheet/annuity/detail_exhibit.h"

namespace {
using namespace qn::worksheet::annuity;
using namespace exhibittest;

std::u16string Text(const CXlOper& a, int r, int c) { return a.Cell(r, c).GetStringW(); }
double Num(const CXlOper& a, int r, int c) { return a.Cell(r, c).GetNum(); }

using Rows = std::vector<std::vector<double>>;

// Appends the discount at 5 % at the start of each period as the last
// column, periods 0..last.
Rows WithDiscount(Rows rows, int columns, int last, int perYear = 1) {
    rows.resize(std::max<std::size_t>(rows.size(), last + 1));
    for (int k = 0; k <= last; ++k) {
        rows[k].resize(columns, 0.0);
        rows[k].push_back(std::pow(1.05, -double(k) / perYear));
    }
    return rows;
}

class TwoLifeAndInsurance : public ::testing::Test {
protected:
    void SetUp() override { BindEntryPoints(); }

    // Joint life from 65 and 62: payments of 1 at t = 0, 1, 2.
    qnDetailMemory JointLife(double& value) {
        const double s1[] = {1.0, 0.9, 0.8}, s2[] = {1.0, 0.95, 0.9};
        Rows rows;
        value = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double v = std::pow(1.05, -k), pv = s1[k] * s2[k] * v;
            rows.push_back({double(k), 65.0 + k, 62.0 + k, 1.0, s1[k], s2[k], v, pv});
            value += pv;
        }
        return qnDetailMemory(MakeRecord(9, WithDiscount(rows, 8, 4), 3));
    }

    // Joint and 50 % survivor: 1 to life 1, 0.5 to life 2, -0.5 while both
    // live; payments at t = 0, 1.
    qnDetailMemory JointSurvivor(double& value) {
        const double p1[] = {1.0, 0.9}, p2[] = {1.0, 0.95};
        Rows rows;
        value = 0.0;
        for (int k = 0; k < 2; ++k) {
            const double v = std::pow(1.05, -k);
            const double e = 1.0 * p1[k] + 0.5 * p2[k] - 0.5 * p1[k] * p2[k];
            rows.push_back({double(k), 65.0 + k, 62.0 + k, 1.0, 0.5, -0.5, p1[k], p2[k], p1[k] * p2[k], v, e * v});
            value += e * v;
        }
        return qnDetailMemory(MakeRecord(12, WithDiscount(rows, 11, 3), 2));
    }

    // Single-life insurance from 65, PayMode 4 over two years: a benefit of
    // 1 in year 0 and 1.03 in year 1, valued at each quarter's end.
    qnDetailMemory QuarterlyCover(double& value, int perYear = 1) {
        Rows rows;
        value = 0.0;
        for (int k = 0; k < 8; ++k) {
            const double start = k * 0.25, end = start + 0.25, amount = k < 4 ? 1.0 : 1.03, q = 0.01 + 0.001 * k;
            const double v = std::pow(1.05, -end);
            rows.push_back({end, 65.0 + start, amount, q, v, amount * q * v});
            value += amount * q * v;
        }
        return qnDetailMemory(MakeRecord(7, WithDiscount(rows, 6, 3 * perYear, perYear), 8, true));
    }
};

TEST_F(TwoLifeAndInsurance, HeadersAndSizesOfEveryLayout) {
    using Renderer = void (*)(const char16_t*, int, int, std::int16_t, qnDetailRecord*, double, CXlOper&,
                              const qnRateSchedule*, int);
    struct Case {
        const char* name;
        Renderer render;
        int columns;  // of the record's layout
        std::vector<std::u16string> detail, summary;
    };
    const auto joint = [](const char16_t* t, int r, int c, std::int16_t q, qnDetailRecord* d, double v, CXlOper& o,
                          const qnRateSchedule* i, int) { qnJointLifeAnnuityExhibit(t, r, c, q, d, v, o, i); };
    const auto survivor = [](const char16_t* t, int r, int c, std::int16_t q, qnDetailRecord* d, double v,
                             CXlOper& o, const qnRateSchedule* i,
                             int) { qnJointSurvivorAnnuityExhibit(t, r, c, q, d, v, o, i); };
    const std::vector<std::u16string> twoLifeSummary = {
        u"Year", u"Beginning Age1", u"Beginning Age2", u"Weighted Time of Expected Payments", u"Scheduled Payments",
        u"Expected Payments", u"Expected Present Value"};
    const std::vector<std::u16string> twoLifeInsuranceSummary = {
        u"Year", u"Beginning Age of Insured 1", u"Beginning Age of Insured 2", u"Weighted Time of Insurance Payments",
        u"Average Insurance", u"Expected Death Benefits", u"Expected Present Value of Insurance Coverage"};
    const Case cases[] = {
        {"joint life", joint, qn::core::layout::joint_life::kColumns,
         {u"Time", u"Age1", u"Age2", u"Payment", u"Mortality Discount Life 1", u"Mortality Discount Life 2",
          u"Interest Discount", u"Payment Value"},
         twoLifeSummary},
        {"joint and survivor", survivor, qn::core::layout::joint_survivor::kColumns,
         {u"Time", u"Age1", u"Age2", u"Life1 Payment", u"Life2 Payment", u"Joint Life Payment",
          u"Mortality Discount on Life 1 Payments", u"Mortality Discount on Life 2 Payments",
          u"Mortality Discount on Joint Life Payments", u"Interest Discount", u"Payment Value"},
         twoLifeSummary},
        {"life insurance", qnLifeInsuranceExhibit, qn::core::layout::life_insurance::kColumns,
         {u"Time at End of Period", u"Beginning Age of Insured", u"Amount of Insurance", u"Mortality Charge",
          u"Interest Discount", u"Death Benefit Value"},
         {u"Year", u"Beginning Age of Insured", u"Weighted Time of Insurance Payments", u"Average Insurance",
          u"Expected Death Benefits", u"Expected Present Value of Insurance Coverage"}},
        {"joint life insurance", qnJointLifeInsuranceExhibit, qn::core::layout::two_life_insurance::kColumns,
         {u"Time at End of Period", u"Beginning Age of Insured 1", u"Beginning Age of Insured 2",
          u"Amount of Insurance", u"Joint Life Mortality Charge", u"Interest Discount", u"Death Benefit Value"},
         twoLifeInsuranceSummary},
        {"last survivor insurance", qnLastSurvivorInsuranceExhibit,
         qn::core::layout::two_life_insurance::kColumns,
         {u"Time at End of Period", u"Beginning Age of Insured 1", u"Beginning Age of Insured 2",
          u"Amount of Insurance", u"Last Survivor Mortality Charge", u"Interest Discount", u"Death Benefit Value"},
         twoLifeInsuranceSummary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows at t = 1, 2 (the ends of years 0 and 1), yearly discounts.
        Rows rows;
        for (int k = 0; k < 2; ++k) {
            std::vector<double> r(c.columns, 0.5);
            r[0] = k + 1.0;
            rows.push_back(r);
        }
        CXlOper detail, summary, cashFlow;
        qnDetailMemory a(MakeRecord(c.columns, rows, 2, true));
        c.render(u"T", 0, 0, 1, a.get(), 1.0, detail, kFlat5, 1);
        ASSERT_EQ(detail.GetRows(), 5);
        ASSERT_EQ(detail.GetCols(), c.columns);
        for (int j = 0; j < c.columns; ++j) EXPECT_EQ(Text(detail, 2, j), c.detail[j]);

        qnDetailMemory b(MakeRecord(c.columns + 1, WithDiscount(rows, c.columns, 3), 2, true));
        c.render(u"T", 3, 9, 2, b.get(), 1.0, summary, kFlat5, 1);
        ASSERT_EQ(summary.GetRows(), 6);  // the payment at t = 2 ends year 1: years 0..1 and the closing row
        ASSERT_EQ(summary.GetCols(), static_cast<int>(c.summary.size()));
        for (std::size_t j = 0; j < c.summary.size(); ++j) EXPECT_EQ(Text(summary, 2, int(j)), c.summary[j]);
        EXPECT_EQ(Num(summary, 5, int(c.summary.size()) - 1), 0.0);

        qnDetailMemory e(MakeRecord(c.columns + 1, WithDiscount(rows, c.columns, 16, 4), 2, true));
        c.render(u"", 12, 1, -3, e.get(), 1.0, cashFlow, kFlat5, 1);
        EXPECT_EQ(cashFlow.GetRows(), 12);
        EXPECT_EQ(cashFlow.GetCols(), 2);

        CXlOper unknown;
        qnDetailMemory u(MakeRecord(c.columns, rows, 2, true));
        c.render(u"", 0, 0, -4, u.get(), 1.0, unknown, kFlat5, 1);
        EXPECT_EQ(unknown.GetError(), 42);
    }
}

TEST_F(TwoLifeAndInsurance, JointLifeByYearWeighsEachPaymentWithBothLives) {
    double value = 0.0;
    qnDetailMemory d = JointLife(value);
    CXlOper a;
    qnJointLifeAnnuityExhibit(qnDetailExhibitTitle(KindCode(ExhibitKind::axy), 2), 0, 0, 2, d.get(), value, a, kFlat5);
    ASSERT_EQ(a.GetRows(), 7);
    EXPECT_EQ(Text(a, 0, 0), u"axy (By Year)");
    const double both[] = {1.0, 0.9 * 0.95, 0.8 * 0.9};
    double sum = 0.0;
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(Num(a, 3 + y, 1), 65.0 + y);
        EXPECT_EQ(Num(a, 3 + y, 2), 62.0 + y);
        EXPECT_EQ(Num(a, 3 + y, 4), 1.0);
        EXPECT_NEAR(Num(a, 3 + y, 5), both[y], 1e-15);
        sum += Num(a, 3 + y, 5) * std::pow(1.05, -y);
    }
    EXPECT_NEAR(sum, value, 1e-12);
    EXPECT_EQ(Num(a, 3, 6), value);
    EXPECT_NEAR(Num(a, 4, 6), (value - 1.0) * 1.05, 1e-12);
    EXPECT_EQ(Num(a, 6, 6), 0.0);
}

TEST_F(TwoLifeAndInsurance, JointSurvivorSumsItsThreeShares) {
    double value = 0.0;
    qnDetailMemory d = JointSurvivor(value);
    CXlOper a;
    qnJointSurvivorAnnuityExhibit(u"LSA (By Year)", 0, 0, 2, d.get(), value, a, kFlat5);
    EXPECT_EQ(Num(a, 4, 4), 1.0);  // scheduled: 1 + 0.5 - 0.5
    EXPECT_NEAR(Num(a, 4, 5), 0.9 + 0.5 * 0.95 - 0.5 * 0.9 * 0.95, 1e-15);
    EXPECT_NEAR(Num(a, 3, 5) + Num(a, 4, 5) / 1.05, value, 1e-12);

    double again = 0.0;
    qnDetailMemory c = JointSurvivor(again);
    CXlOper cf;
    qnJointSurvivorAnnuityExhibit(u"", 0, 0, -2, c.get(), value, cf, kFlat5);
    ASSERT_EQ(cf.GetRows(), 6);
    EXPECT_EQ(Num(cf, 0, 0), 1.0);
    EXPECT_EQ(Num(cf, 1, 0), Num(a, 4, 5));
    EXPECT_EQ(Num(cf, 0, 1), value);
    EXPECT_EQ(Num(cf, 2, 1), 0.0);  // no value after the last payment
}

TEST_F(TwoLifeAndInsurance, InsuranceByYearShowsAgesAtTheStartAndTheAverageCover) {
    double value = 0.0;
    qnDetailMemory d = QuarterlyCover(value);
    CXlOper a;
    qnLifeInsuranceExhibit(qnDetailExhibitTitle(KindCode(ExhibitKind::AAx), 2), 0, 0, 2, d.get(), value, a, kFlat5, 4);
    ASSERT_EQ(a.GetRows(), 6);  // the benefit at t = 2.0 belongs to year 1, which it ends
    ASSERT_EQ(a.GetCols(), 6);
    EXPECT_EQ(Text(a, 0, 0), u"AAx (By Year)");
    EXPECT_EQ(Num(a, 3, 1), 65.0);
    EXPECT_EQ(Num(a, 4, 1), 66.0);
    EXPECT_EQ(Num(a, 3, 3), 1.0);
    EXPECT_NEAR(Num(a, 4, 3), 1.03, 1e-15);
    double benefits0 = 0.0, weighted0 = 0.0;
    for (int k = 0; k < 4; ++k) {
        const double e = 0.01 + 0.001 * k;
        benefits0 += e;
        weighted0 += e * (k + 1) * 0.25;
    }
    EXPECT_NEAR(Num(a, 3, 4), benefits0, 1e-15);
    EXPECT_NEAR(Num(a, 3, 2), weighted0 / benefits0, 1e-12);
    EXPECT_EQ(Num(a, 3, 5), value);
    double year1 = 0.0;  // what is left at the start of year 1, valued then
    for (int k = 4; k < 8; ++k) year1 += 1.03 * (0.01 + 0.001 * k) * std::pow(1.05, -((k + 1) * 0.25 - 1.0));
    EXPECT_NEAR(Num(a, 4, 5), year1, 1e-12);
    EXPECT_EQ(Num(a, 5, 5), 0.0);

    // Quarters: each benefit in the quarter it ends, ages by the quarter.
    qnDetailMemory q = QuarterlyCover(value, 4);
    CXlOper b;
    qnLifeInsuranceExhibit(u"AAx (By Quarter)", 0, 0, 3, q.get(), value, b, kFlat5, 4);
    ASSERT_EQ(b.GetRows(), 12);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(Num(b, 3 + k, 0), k * 0.25);
        EXPECT_EQ(Num(b, 3 + k, 1), 65.0 + k * 0.25);
        EXPECT_NEAR(Num(b, 3 + k, 2), (k + 1) * 0.25, 1e-15);
        EXPECT_EQ(Num(b, 3 + k, 3), k < 4 ? 1.0 : 1.03);
    }
    EXPECT_NEAR(Num(b, 10, 5), 1.03 * 0.017 * std::pow(1.05, -0.25), 1e-15);
    EXPECT_EQ(Num(b, 11, 5), 0.0);
}

TEST_F(TwoLifeAndInsurance, OneRowCoverTakesItsPeriodFromThePayMode) {
    // nAAx at 65 deferred 10 years, monthly: the only period ends at 10 1/12.
    const double end = 10.0 + 1.0 / 12.0;
    Rows rows = {{end, 75.0, 1.0, 0.002, std::pow(1.05, -end), 0.002 * std::pow(1.05, -end)}};
    const double value = rows[0][5];
    for (const int payMode : {12, 0}) {
        SCOPED_TRACE(payMode);
        CXlOper a;
        qnDetailMemory d(MakeRecord(7, WithDiscount(rows, 6, 12), 1, true));
        qnLifeInsuranceExhibit(u"nAAx (By Year)", 0, 0, 2, d.get(), value, a, kFlat5, payMode);
        ASSERT_EQ(a.GetRows(), 15);
        const double age = payMode == 12 ? 65.0 : 65.0 + 1.0 - 1.0 / 12.0;  // unknown: a year
        for (int y = 0; y <= 10; ++y) EXPECT_NEAR(Num(a, 3 + y, 1), age + y, 1e-12);
        if (payMode != 12) continue;
        EXPECT_EQ(Num(a, 3, 3), 0.0);  // no cover during the deferral
        EXPECT_EQ(Num(a, 3, 4), 0.0);
        EXPECT_NEAR(Num(a, 12, 5), value * std::pow(1.05, 9), 1e-15);  // interest only
        EXPECT_EQ(Num(a, 13, 3), 1.0);
        EXPECT_EQ(Num(a, 14, 5), 0.0);
    }
}

TEST_F(TwoLifeAndInsurance, ZeroRecordOfALifeBeyondItsTableStaysFinite) {
    // A deferred cover whose first life is past the table's end: one row at
    // the end of year 5, the discount column written for two rows only.
    Rows rows(8, std::vector<double>(8, 0.0));
    rows[0] = {6.0, 123.0, 67.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    rows[1][7] = 1.0;
    qnDetailMemory d(MakeRecord(8, rows, 1, false));
    CXlOper a;
    qnJointLifeInsuranceExhibit(u"nAAxy (By Year)", 0, 0, 2, d.get(), 0.0, a, kFlat5, 1);
    ASSERT_EQ(a.GetRows(), 10);
    for (int y = 0; y <= 6; ++y) EXPECT_EQ(Num(a, 3 + y, 6), 0.0) << y;
    EXPECT_EQ(Num(a, 3, 1), 118.0);
    EXPECT_EQ(Num(a, 8, 4), 1.0);
}

TEST_F(TwoLifeAndInsurance, LastSurvivorCoverShowsOnlyTheColumnsItsCoreWrites) {
    // The core lays out eleven columns and writes seven; what the block held
    // before must not reach the sheet.
    Rows rows = {{1.0, 65.0, 62.0, 1.0, 0.01, 1 / 1.05, 0.01 / 1.05, 99, 99, 99, 99}};
    qnDetailMemory d(MakeRecord(11, rows, 1, false));
    CXlOper a;
    qnLastSurvivorInsuranceExhibit(u"LSI (By Payment)", 0, 0, 1, d.get(), 0.01 / 1.05, a, kFlat5, 1);
    ASSERT_EQ(a.GetCols(), 7);
    EXPECT_EQ(Num(a, 3, 6), 0.01 / 1.05);
}

TEST_F(TwoLifeAndInsurance, RequestsTheRecordCannotServe) {
    // A record without rows has no summary; one narrower than its layout is
    // refused rather than read past.
    for (const std::int16_t request : {2, -3}) {
        CXlOper a;
        qnDetailMemory d(MakeRecord(8, {}, 0));
        qnJointLifeAnnuityExhibit(u"", 0, 0, request, d.get(), 0.0, a, kFlat5);
        EXPECT_EQ(a.GetError(), 15);
    }
    CXlOper narrow;
    qnDetailMemory n(MakeRecord(6, {{0, 65, 1, 1, 1, 1}}, 1));
    qnJointSurvivorAnnuityExhibit(u"", 0, 0, -1, n.get(), 1.0, narrow, kFlat5);
    EXPECT_EQ(narrow.GetError(), 15);
}

TEST_F(TwoLifeAndInsurance, DispatcherRoutesEveryTwoLifeAndInsuranceKind) {
    const std::int32_t before = FreeDetailBlocks();
    namespace layout = qn::core::layout;
    for (std::int32_t kind = KindCode(ExhibitKind::nExy); kind < kExhibitKinds; ++kind) {
        SCOPED_TRACE(kind);
        const std::int32_t columns = kind <= KindCode(ExhibitKind::mnaxyc) ? std::int32_t{layout::joint_life::kColumns}
                                     : kind <= KindCode(ExhibitKind::mnLSAc)
                                         ? std::int32_t{layout::joint_survivor::kColumns}
                                     : kind <= KindCode(ExhibitKind::mnAAx)
                                         ? std::int32_t{layout::life_insurance::kColumns}
                                         : std::int32_t{layout::two_life_insurance::kColumns};
        std::vector<double> row(columns, 0.5);
        row[0] = 1.0;
        CXlOper result;
        EXPECT_EQ(qnShowDetailExhibit(kind, 1, MakeRecord(columns, {row}, 1, true), 1.0, result, kFlat5, 12),
                  nullptr);
        ASSERT_TRUE(result.IsMulti());
        EXPECT_EQ(Text(result, 0, 0), qnDetailExhibitTitle(kind, 1));
        EXPECT_EQ(result.GetCols(), columns);
    }
    EXPECT_EQ(FreeDetailBlocks(), before);
}

}  // namespace
