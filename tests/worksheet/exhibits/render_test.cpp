// Exhibit layouts on small hand-made records, and the dispatcher's hold on
// the detail pool.
#include <algorithm>
#include <array>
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

class Render : public ::testing::Test {
protected:
    void SetUp() override { BindEntryPoints(); }

    // Single life from 65 at 5 %: payments of 1 at t = 0, 1, 2 with survival
    // 1, 0.9, 0.8; yearly discount column appended (rows 0..4).
    qnDetailRecord* SingleLife(bool yearly) {
        std::vector<std::vector<double>> rows;
        const double survival[] = {1.0, 0.9, 0.8};
        for (int k = 0; k < 5; ++k) {
            const double v = std::pow(1.05, -k);
            if (k < 3) rows.push_back({double(k), 65.0 + k, 1.0, survival[k], v, survival[k] * v, v});
            else rows.push_back({0, 0, 0, 0, 0, 0, v});
        }
        value_ = 0.0;
        for (int k = 0; k < 3; ++k) value_ += survival[k] * std::pow(1.05, -k);
        return MakeRecord(yearly ? 7 : 6, rows, 3);
    }
    double value_ = 0.0;
};

TEST_F(Render, SingleLifeByYearFromA30By6Range) {
    CXlOper result;
    qnDetailMemory d(SingleLife(true));
    qnLifeAnnuityExhibit(qnDetailExhibitTitle(KindCode(ExhibitKind::ax), 2), 30, 6, 2, d.get(), value_, result, kFlat5);
    ASSERT_EQ(result.GetRows(), 30);
    ASSERT_EQ(result.GetCols(), 6);
    EXPECT_EQ(Text(result, 0, 0), u"ax (By Year)");
    EXPECT_EQ(Num(result, 0, 1), value_);
    EXPECT_EQ(Text(result, 1, 0), u"");
    const char16_t* headers[] = {u"Year", u"Beginning Age", u"Weighted Time of Expected Payments",
                                 u"Scheduled Payments", u"Expected Payments", u"Expected Present Value"};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(Text(result, 2, c), headers[c]);
    double expectedValue = 0.0;
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(Num(result, 3 + y, 0), y);
        EXPECT_EQ(Num(result, 3 + y, 1), 65 + y);
        expectedValue += Num(result, 3 + y, 4) * std::pow(1.05, -y);
    }
    EXPECT_NEAR(expectedValue, value_, 1e-12);  // the expected payments' values add up
    EXPECT_EQ(Num(result, 3, 5), value_);
    EXPECT_NEAR(Num(result, 4, 5), (value_ - 1.0) * 1.05, 1e-12);
    EXPECT_EQ(Num(result, 6, 5), 0.0);  // exactly 0 after the last year
    EXPECT_EQ(Text(result, 7, 0), u"");
}

TEST_F(Render, SingleLifeSizesPerRequest) {
    struct Case { std::int16_t request; bool yearly; int callerRows; int rows; int columns; };
    for (const Case c : {Case{1, false, 0, 6, 6}, Case{1, false, 20, 20, 6}, Case{2, true, 1, 7, 6},
                         Case{-2, true, 1, 7, 2}, Case{-2, true, 10, 10, 2}}) {
        SCOPED_TRACE(c.request);
        CXlOper result;
        qnDetailMemory d(SingleLife(c.yearly));
        qnLifeAnnuityExhibit(u"", c.callerRows, 1, c.request, d.get(), value_, result, kFlat5);
        EXPECT_EQ(result.GetRows(), c.rows);
        EXPECT_EQ(result.GetCols(), c.columns);
    }
    // The cash flow: expected payments in column 0, the value at the start of
    // each year in column 1, the fill 0 after the last.
    CXlOper cf;
    qnDetailMemory d(SingleLife(true));
    qnLifeAnnuityExhibit(u"", 0, 0, -2, d.get(), value_, cf, kFlat5);
    EXPECT_EQ(Num(cf, 0, 0), 1.0);
    EXPECT_EQ(Num(cf, 0, 1), value_);
    EXPECT_NEAR(Num(cf, 2, 1), 0.8, 1e-12);  // the last payment, worth its expected amount
    EXPECT_EQ(Num(cf, 3, 1), 0.0);
}

// Request 1 cell by cell, for records wider than their layouts (the one-row
// record of a life beyond its table carries its discount column, the
// last-survivor cover's has columns nobody writes), which show the layout's
// columns alone, and the certain annuity's: the title and value, a blank
// row, the headings, the shown columns of each payment row, and a blank in
// every other cell (the caller's range may reach below).
TEST_F(Render, PaymentDetailAnswersEveryCell) {
    using Renderer = void (*)(const char16_t*, int, int, std::int16_t, qnDetailRecord*, double, CXlOper&,
                              const qnRateSchedule*);
    const auto lastSurvivor = [](const char16_t* t, int r, int c, std::int16_t q, qnDetailRecord* d, double v,
                                 CXlOper& o, const qnRateSchedule* i) {
        qnLastSurvivorInsuranceExhibit(t, r, c, q, d, v, o, i, 1);
    };
    struct Case {
        const char* name;
        Renderer render;
        int recordColumns, shown, headings, callerRows;
    };
    const Case cases[] = {
        {"single life, record wider than its headings", qnLifeAnnuityExhibit, 7, 6, 6, 0},
        {"last survivor cover, columns nobody writes", lastSurvivor, 11, 7, 7, 9},
        {"certain", qnCertainAnnuityExhibit, 5, 4, 4, 2},
    };
    constexpr int kPaymentRows = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<double>> rows(kPaymentRows, std::vector<double>(c.recordColumns));
        for (int k = 0; k < kPaymentRows; ++k)
            for (int j = 0; j < c.recordColumns; ++j) rows[k][j] = 1.0 + 10 * k + j + 0.25;
        qnDetailMemory d(MakeRecord(c.recordColumns, rows, kPaymentRows, true));
        CXlOper a;
        c.render(u"Title", c.callerRows, 1, 1, d.get(), 0.5, a, kFlat5);
        ASSERT_EQ(a.GetRows(), std::max(kPaymentRows + 3, c.callerRows));
        ASSERT_EQ(a.GetCols(), c.shown);
        for (int r = 0; r < a.GetRows(); ++r) {
            for (int j = 0; j < c.shown; ++j) {
                SCOPED_TRACE(testing::Message() << "cell " << r << "," << j);
                const CXlOper cell = a.Cell(r, j);
                if (r == 0 && j == 0) {
                    EXPECT_EQ(cell.GetStringW(), u"Title");
                } else if (r == 0 && j == 1) {
                    EXPECT_EQ(cell.GetNum(), 0.5);
                } else if (r == 2 && j < c.headings) {
                    EXPECT_FALSE(cell.GetStringW().empty());
                } else if (r >= 3 && r < 3 + kPaymentRows) {
                    EXPECT_EQ(cell.GetNum(), rows[r - 3][j]);
                } else {
                    EXPECT_EQ(cell.GetStringW(), u"");
                }
            }
        }
    }
}

// A certain annuity: payments of 1 at the end of years 1..n, discount column.
qnDetailRecord* Certain(int years) {
    std::vector<std::vector<double>> rows;
    for (int k = 0; k <= years + 1; ++k) {
        const double v = std::pow(1.05, -k);
        const double t = k + 1;
        const double vt = std::pow(1.05, -t);
        rows.push_back(k < years ? std::vector<double>{t, 1.0, vt, vt, v} : std::vector<double>{0, 0, 0, 0, v});
    }
    return MakeRecord(5, rows, years, true);
}
double CertainValue(int years) { return (1 - std::pow(1.05, -years)) / 0.05; }

TEST_F(Render, CertainOneCellSizeTextsNameTheArraysRows) {
    struct Case { std::int16_t request; const char16_t* text; int rows; int columns; };
    // Ten yearly payments ending at t = 10 (payments at period ends), so in
    // years 0 to 9: ten years, the value after them and a row of 0.
    for (const Case c : {Case{-2, u"qnExhibit Rows=12 Columns=2", 12, 2}, Case{-4, u"qnExhibit Rows=300 Columns=1", 300, 1}}) {
        SCOPED_TRACE(c.request);
        CXlOper one, array;
        qnDetailMemory a(Certain(10)), b(Certain(10));
        qnCertainAnnuityExhibit(u"", 1, 1, c.request, a.get(), CertainValue(10), one, kFlat5);
        EXPECT_EQ(one.GetStringW(), c.text);
        qnCertainAnnuityExhibit(u"", 2, 1, c.request, b.get(), CertainValue(10), array, kFlat5);
        EXPECT_EQ(array.GetRows(), c.rows);
        EXPECT_EQ(array.GetCols(), c.columns);
    }
}

TEST_F(Render, CertainByYearAndStacked) {
    CXlOper year;
    qnDetailMemory d(Certain(3));
    qnCertainAnnuityExhibit(u"ac (By Year)", 0, 0, 2, d.get(), CertainValue(3), year, kFlat5);
    EXPECT_EQ(Text(year, 2, 3), u"Present Value");
    EXPECT_EQ(Num(year, 3, 3), CertainValue(3));
    // Payments at period ends: the one at t = 1 belongs to year 0, which it ends.
    EXPECT_EQ(Num(year, 3, 2), 1.0);
    EXPECT_EQ(Num(year, 3, 1), 1.0);
    EXPECT_EQ(Num(year, 5, 2), 1.0);
    EXPECT_NEAR(Num(year, 4, 3), CertainValue(2), 1e-12);
    EXPECT_NEAR(Num(year, 6, 3), 0.0, 1e-12);
    EXPECT_EQ(year.GetRows(), 7);

    CXlOper stacked;
    qnDetailMemory s(Certain(3));
    qnCertainAnnuityExhibit(u"", 300, 1, -4, s.get(), CertainValue(3), stacked, kFlat5);
    EXPECT_EQ(Num(stacked, 0, 0), 1.0);
    EXPECT_EQ(Num(stacked, 2, 0), 1.0);
    EXPECT_EQ(Num(stacked, 3, 0), 0.0);
    EXPECT_EQ(Num(stacked, 150, 0), CertainValue(3));
    EXPECT_NEAR(Num(stacked, 151, 0), CertainValue(2), 1e-12);
}

TEST_F(Render, StackedExhibitRefusesPaymentsPastItsYears) {
    CXlOper result;
    qnDetailMemory d(Certain(160));
    qnCertainAnnuityExhibit(u"", 300, 1, -4, d.get(), CertainValue(160), result, kFlat5);
    ASSERT_TRUE(result.IsError());
    EXPECT_EQ(result.GetError(), 42);
}

TEST_F(Render, DispatcherReleasesTheRecordOnEveryPath) {
    const std::int32_t before = FreeDetailBlocks();
    for (int i = 0; i < 50; ++i) {
        CXlOper result;
        struct Case { std::int32_t kind; std::int16_t request; double value; };
        const Case c = std::array<Case, 5>{Case{41, 2, 1.0}, Case{-3, 2, 1.0}, Case{4, 2000, 1.0},
                                           Case{4, 1, -2147483587.0}, Case{1, 7, 1.0}}[i % 5];
        CXlOper* answer = qnShowDetailExhibit(c.kind, c.request, SingleLife(true), c.value, result, kFlat5);
        const int error = answer != nullptr ? answer->GetError() : result.GetError();
        EXPECT_EQ(error, c.request == 2000 || c.request == 7 ? 42 : 15);
    }
    // A record claiming more rows than its block holds is refused; an
    // exhibit no array can hold throws; the record returns either way.
    for (int i = 0; i < 5; ++i) {
        CXlOper result;
        qnDetailRecord* overlong = SingleLife(false);
        overlong->rowCount = 1 << 30;
        EXPECT_EQ(qnShowDetailExhibit(4, 1, overlong, 1.0, result, kFlat5)->GetError(), 15);
        qnDetailRecord* farOut = SingleLife(true);
        farOut->rows[2 * 7] = 5e6;  // the last payment five million years out
        EXPECT_ANY_THROW(qnShowDetailExhibit(4, 2, farOut, 1.0, result, kFlat5));
    }
    EXPECT_EQ(FreeDetailBlocks(), before);
    CXlOper result;
    EXPECT_EQ(qnShowDetailExhibit(4, 2, nullptr, 1.0, result, kFlat5), nullptr);
    EXPECT_EQ(result.GetError(), 15);
}

TEST(ExhibitTitles, NameFunctionAndRequest) {
    EXPECT_EQ(std::u16string(qnDetailExhibitTitle(4, 1)), u"ax (By Payment)");
    EXPECT_EQ(std::u16string(qnDetailExhibitTitle(40, 3)), u"mnLSI (By Quarter)");
    EXPECT_EQ(std::u16string(qnDetailExhibitTitle(4, -2)), u"");
    EXPECT_EQ(std::u16string(qnDetailExhibitTitle(41, 2)), u"");
}

}  // namespace
