// The exhibit's discount column (requests 2 and 3, and -2 and -3): row k
// holds the discount of time k (by year) or k / 4 (by quarter), read as
// qnx_vn reads it at that time, whichever segment of the interest
// schedule is in force there, a from-time a few ulps from a row's date
// plus the lookup's reach included.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"
#include "tests/core/exports_fixture.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;

namespace {

using Schedule = std::vector<qnRateSchedule>;

const Schedule kNoIncrease = {{0.0, 0.0, 1.0, 0.0}};

// The discount column of qnx_nac's exhibit, row by row, with its times.
struct Column {
    std::vector<double> times;
    std::vector<double> discounts;
};

Column DiscountColumn(double years, int m, const Schedule& interest, std::int32_t request) {
    Column column;
    qnDetailRecord* detail = AcquireDetailMemory(12);
    if (detail == nullptr) return column;
    detail->request = request;
    const double value = qnx_nac(0, years, static_cast<std::int16_t>(m), interest.data(), kNoIncrease.data(), false,
                                 detail);
    if (value != qnFailureValue) {
        const int perYear = request == 2 || request == -2 ? 1 : 4;
        const std::int64_t rows = perYear == 1 ? static_cast<std::int64_t>(std::trunc(years)) + 3
                                               : 4 * static_cast<std::int64_t>(std::trunc(years)) + 9;
        const std::int32_t at = detail->valuesPerRow - 1;
        for (std::int64_t k = 0; k < rows; ++k) {
            column.times.push_back(static_cast<double>(k) / perYear);
            column.discounts.push_back(detail->rows[k * detail->valuesPerRow + at]);
        }
    }
    ReleaseDetailMemory(detail);
    return column;
}

// Rows whose discount is not qnx_vn's at the row's time. Within a segment
// the column steps each row by the rate's factor for a row's time, so a
// row is the reading to the rounding of one product a row (and of the
// factor's power) since the segment's latest row; a segment read on the
// wrong side of a row moves it by the segments' difference, far beyond.
int RowsApart(const Column& column, const Schedule& interest, std::string& first) {
    int apart = 0;
    const double allowed = 4.0 * DBL_EPSILON * static_cast<double>(column.times.size() + 2);
    for (std::size_t k = 0; k < column.times.size(); ++k) {
        const double lookup = qnx_vn(column.times[k], interest.data(), kNoIncrease.data(), nullptr);
        if (std::fabs(column.discounts[k] - lookup) <= allowed * std::fabs(lookup)) continue;
        if (apart++ == 0) {
            std::ostringstream text;
            text.precision(17);
            text << "row " << k << " at " << column.times[k] << ": column " << column.discounts[k] << ", qnx_vn "
                 << lookup;
            first = text.str();
        }
    }
    return apart;
}

double Uniform(std::mt19937_64& g, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(g);
}

// A from-time at a row's date plus the lookup's reach, moved by up to four
// ulps either way, or anywhere in the column's span.
double FromTime(std::mt19937_64& g, double span, int perYear, bool atEdge) {
    if (!atEdge) return Uniform(g, 0.0, span);
    const double date = std::floor(Uniform(g, 1.0, span * perYear)) / perYear;
    double t = date + qnRateSchedule::kFromTimeReach;
    const int ulps = std::uniform_int_distribution<int>(-4, 4)(g);
    for (int i = 0; i < std::abs(ulps); ++i) t = std::nextafter(t, ulps < 0 ? 0.0 : 1e300);
    return t;
}

// One to three segments before the terminal one, latest first, factors far
// enough apart that a segment read on the wrong side of a row shows.
Schedule RandomInterest(std::mt19937_64& g, double span, int perYear) {
    const int segments = std::uniform_int_distribution<int>(1, 3)(g);
    std::vector<double> from;
    for (int i = 0; i < segments; ++i) from.push_back(FromTime(g, span, perYear, g() % 4 != 0));
    std::sort(from.begin(), from.end(), [](double a, double b) { return a > b; });
    from.erase(std::unique(from.begin(), from.end()), from.end());
    Schedule s;
    for (const double t : from) {
        const double origin = g() % 2 == 0 ? t : std::floor(Uniform(g, 0.0, t + 1.0));
        s.push_back({origin, Uniform(g, 0.0, 0.1), Uniform(g, 0.5, 2.0), t});
    }
    s.push_back({0.0, Uniform(g, 0.0, 0.1), 1.0, 0.0});
    return s;
}

// The call, then random columns of 1 to 120 years by year and by
// quarter, with from-times at the rows' edges and anywhere.
TEST_F(ExportsTest, EveryRowOfTheDiscountColumnIsTheReadingAtItsTime) {
    const Schedule edge = {{4.0000000015811583, 0.05, 2.0, 4.0000000015811583}, {0.0, 0.05, 1.0, 0.0}};
    ASSERT_GT(edge[0].fromTime, 4.0 + qnRateSchedule::kFromTimeReach);
    for (const std::int32_t request : {2, 3, -2, -3}) {
        for (const double years : {20.0, 8.0}) {
            const Column column = DiscountColumn(years, 1, edge, request);
            ASSERT_FALSE(column.times.empty());
            const std::size_t row4 = request == 2 || request == -2 ? 4 : 16;
            EXPECT_NEAR(column.discounts[row4], 0.822702474791882, 1e-14) << request << ", " << years << " years";
            std::string first;
            EXPECT_EQ(RowsApart(column, edge, first), 0) << request << ", " << years << " years: " << first;
        }
    }

    std::mt19937_64 g(9901);
    int apart = 0;
    for (int trial = 0; trial < 2400; ++trial) {
        const std::int32_t request = std::vector<std::int32_t>{2, 3, -2, -3}[static_cast<std::size_t>(trial % 4)];
        const int perYear = request == 2 || request == -2 ? 1 : 4;
        const int m = std::vector<int>{1, 2, 4, 12}[static_cast<std::size_t>((trial / 4) % 4)];
        const double years = trial % 5 == 0 ? std::floor(Uniform(g, 1.0, 121.0)) : std::floor(Uniform(g, 1.0, 30.0));
        const Schedule interest = RandomInterest(g, years + 2.0, perYear);
        const Column column = DiscountColumn(years, m, interest, request);
        ASSERT_FALSE(column.times.empty()) << "trial " << trial;
        std::string first;
        const int rows = RowsApart(column, interest, first);
        if (rows != 0 && apart++ < 5)
            ADD_FAILURE() << "request " << request << ", " << years << " years, m = " << m << ": " << rows
                          << " rows apart, first " << first;
    }
    EXPECT_EQ(apart, 0);
}

}  // namespace
