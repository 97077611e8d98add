#include "core/year_table.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/detail_layouts.h"
#include "core/detail_record.h"
#include "runtime/calc_constants.h"

namespace {

using qn::core::detail::FoldDetailIntoYears;
using qn::core::detail::kTableYears;
using qn::core::detail::YearColumns;
using qn::core::detail::YearFold;

// One annuity's payments: at deferral + k/m, survival falling, value
// discounted at 4%.
struct Payments {
    double deferral;
    std::int32_t m;
    std::int32_t count;
    double Time(std::int32_t k) const { return deferral + static_cast<double>(k) / m; }
    double Payment(std::int32_t k) const { return (k == count - 1 ? 0.5 : 1.0) / m; }
    double Survival(std::int32_t k) const { return std::exp(-0.02 * Time(k)); }
    double Value(std::int32_t k) const { return Payment(k) * Survival(k) * std::pow(1.04, -Time(k)); }
    double LastTime() const { return Time(count - 1); }
};

const qnRateSchedule kInterest[1] = {{0.0, 0.04, 1.0, 0.0}};

// The same payments in a caller's record of single-life rows with the
// yearly discount column, folded as the record is read.
bool FoldedFromRecord(const Payments& p, double value, double weight, std::vector<double>& pairs) {
    namespace single = qn::core::layout::single_life;
    constexpr std::int32_t width = single::kColumns + 1;
    const std::int64_t last = qnDetailColumnLastRow(1, p.LastTime());
    const std::int64_t rows = std::max<std::int64_t>(p.count, last + 1);
    std::vector<double> cells(static_cast<std::size_t>(rows * width), 0.0);
    for (std::int32_t k = 0; k < p.count; ++k) {
        double* r = cells.data() + static_cast<std::int64_t>(k) * width;
        r[single::kTime] = p.Time(k);
        r[single::kPayment] = p.Payment(k);
        r[single::kSurvival] = p.Survival(k);
        r[single::kPaymentValue] = p.Value(k);
    }
    qnRateSchedule::WriteYearlyDiscounts(kInterest, cells.data() + single::kColumns, width,
                                         static_cast<std::int32_t>(last));
    qnDetailRecord record{};
    record.rows = cells.data();
    record.rowCount = p.count;
    record.valuesPerRow = width;
    return FoldDetailIntoYears(record, value, weight, false, YearColumns{pairs.data(), pairs.data() + 1, 2});
}

// Fed as a walk makes them, last payment first, one annuity after another
// through one accumulator, the payments fold to the bit as the same rows
// read from a record do: annuities of every length (their discounts, from
// a column of another length, differ in the last bits), of more payments
// than any record holds, and one past the table that is refused with
// nothing added.
TEST(YearFold, FedAsWalkedFoldsAsTheRecordReads) {
    struct Case {
        Payments p;
        bool folds;
    };
    const Case cases[] = {
        {{0.0, 12, 600}, true},          {{3.25, 1, 40}, true},   {{0.5, 366, 366 * 100}, true},
        {{10.0, 4, 4}, true},            {{0.0, 12, 1}, true},    {{148.0, 12, 36}, true},
        {{150.5, 2, 3}, false},          {{7.0, 12, 12 * 60}, true},
    };
    YearFold fold;
    std::vector<double> fed(2 * kTableYears, 0.0), read(2 * kTableYears, 0.0);
    for (const Case& c : cases) {
        const double value = 1.5, weight = 0.25;
        fold.Start(c.p.count);
        for (std::int32_t k = c.p.count - 1; k >= 0; --k)
            fold.Payment(k, c.p.Time(k), c.p.Survival(k) * c.p.Payment(k), c.p.Value(k));
        fold.Discounts(kInterest, c.p.LastTime());
        const std::vector<double> before = fed;
        EXPECT_EQ(fold.AddTo(value, weight, YearColumns{fed.data(), fed.data() + 1, 2}), c.folds) << c.p.count;
        EXPECT_EQ(FoldedFromRecord(c.p, value, weight, read), c.folds) << c.p.count;
        if (!c.folds) {
            EXPECT_EQ(fed, before);
        }
        for (int i = 0; i < 2 * kTableYears; ++i) ASSERT_EQ(fed[i], read[i]) << "cell " << i << ", " << c.p.count;
    }
    EXPECT_GT(fed[1], 0.0);
    // An annuity that pays nothing adds nothing, and folds while its time
    // lies in the table.
    EXPECT_EQ(fold.NoPayments(20.0, kInterest), 0.0);
    EXPECT_TRUE(fold.AddTo(0.0, 1.0, YearColumns{fed.data(), fed.data() + 1, 2}));
    for (int i = 0; i < 2 * kTableYears; ++i) ASSERT_EQ(fed[i], read[i]) << i;
    fold.NoPayments(151.0, kInterest);
    EXPECT_FALSE(fold.AddTo(0.0, 1.0, YearColumns{fed.data(), fed.data() + 1, 2}));
}

// A payment's year by its time at the edges of the two reaches: a due
// payment less than kDueYearReach before a whole year falls in the year
// that begins there, an immediate one at a whole year or less than
// kImmediateYearReach after it in the year that ends there.
TEST(YearFold, PaymentYearAtTheReaches) {
    using qn::runtime::kDueYearReach;
    using qn::runtime::kImmediateYearReach;
    const struct {
        double time;
        bool immediate;
        std::int32_t year;
    } cases[] = {{1.0, false, 1}, {1.0 - kDueYearReach / 2, false, 1}, {1.0 - 2 * kDueYearReach, false, 0},
                 {0.5, false, 0}, {1.0, true, 0},  {1.0 + kImmediateYearReach / 2, true, 0},
                 {1.0 + 2 * kImmediateYearReach, true, 1}, {0.5, true, 0}, {2.5, true, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(qn::core::detail::PaymentYear(c.time, c.immediate), c.year) << c.time << (c.immediate ? " immediate" : " due");
}

// Each payment is counted in the year PaymentYear gives it, paid at the
// start of its period or at the end, at its year's edge: times a rounding
// or a few either side of where the year ends for PaymentYear, in a
// record's rows and through the fold fed as a walk.
TEST(YearFold, EachPaymentFallsInTheYearPaymentYearGivesIt) {
    namespace single = qn::core::layout::single_life;
    constexpr std::int32_t width = single::kColumns + 1;
    for (const bool immediate : {false, true}) {
        // The year's end for PaymentYear: a due payment a tolerance before a
        // whole year opens it, an immediate one a tolerance after closes
        // the year before.
        std::vector<double> times;
        for (int y = 1; y <= 4; ++y) {
            double t = immediate ? y + qn::runtime::kImmediateYearReach : y - qn::runtime::kDueYearReach;
            for (int n = 0; n < 4; ++n) t = std::nextafter(t, 0.0);
            for (int n = -4; n <= 4; ++n, t = std::nextafter(t, 10.0)) times.push_back(t);
        }
        const auto count = static_cast<std::int32_t>(times.size());
        std::vector<double> cells(static_cast<std::size_t>(std::max(count, 8) * width), 0.0);
        std::vector<double> want(2 * kTableYears, 0.0);
        double total = 0.0;
        for (std::int32_t k = 0; k < count; ++k) {
            double* r = cells.data() + static_cast<std::int64_t>(k) * width;
            r[single::kTime] = times[static_cast<std::size_t>(k)];
            r[single::kPayment] = 1.0 + k;
            r[single::kSurvival] = 1.0;
            r[single::kPaymentValue] = 0.5 + k;
            total += r[single::kPaymentValue];
            want.at(2 * static_cast<std::size_t>(qn::core::detail::PaymentYear(times[k], immediate))) += 1.0 + k;
        }
        qnRateSchedule::WriteYearlyDiscounts(kInterest, cells.data() + single::kColumns, width, 7);
        qnDetailRecord record{};
        record.rows = cells.data();
        record.rowCount = count;
        record.valuesPerRow = width;
        std::vector<double> read(2 * kTableYears, 0.0);
        ASSERT_TRUE(FoldDetailIntoYears(record, total, 1.0, immediate, YearColumns{read.data(), read.data() + 1, 2}));
        for (int y = 0; y < kTableYears; ++y)
            EXPECT_EQ(read[2 * y], want[2 * y]) << "year " << y << ", immediate " << immediate;
        if (immediate) continue;
        YearFold fold;
        fold.Start(count);
        for (std::int32_t k = count - 1; k >= 0; --k) fold.Payment(k, times[k], 1.0 + k, 0.5 + k);
        fold.Discounts(kInterest, times.back());
        std::vector<double> fed(2 * kTableYears, 0.0);
        ASSERT_TRUE(fold.AddTo(total, 1.0, YearColumns{fed.data(), fed.data() + 1, 2}));
        for (int y = 0; y < kTableYears; ++y) EXPECT_EQ(fed[2 * y], want[2 * y]) << "year " << y;
    }
}

}  // namespace
