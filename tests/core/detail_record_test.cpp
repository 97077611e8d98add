#include "core/detail_record.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

// The discount column's last row: one whole year beyond the year of the
// last payment, by year or by quarter; none for a request that adds no
// column. A time too far away for any record (infinite, NaN, 2e18) answers
// the row no record reaches before it becomes a count, and a time before 0
// ends the column where a payment at 0 does.
TEST(DetailRecord, DiscountColumnLastRowAtTheEdgesOfTime) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::int64_t none = qnDetailNoColumnRoom;
    struct Case {
        std::int32_t request;
        double lastPaymentTime;
        std::int64_t lastRow;
    };
    for (const Case c : {Case{2, 0.0, 2}, Case{-2, 0.999, 2}, Case{2, 1.0, 3}, Case{3, 29.5, 124}, Case{-3, 0.0, 8},
                         Case{1, 10.0, -1}, Case{0, inf, -1}, Case{-1002, 10.0, -1}, Case{2, 4.99e8, 499000002},
                         Case{3, 4.99e8, 1996000008}, Case{2, 5e8, none}, Case{2, 2e18, none}, Case{-3, inf, none},
                         Case{2, nan, none}, Case{2, -0.5, 2}, Case{3, -1e300, 8}, Case{-2, -inf, 2}}) {
        EXPECT_EQ(qnDetailDiscountLastRow(c.request, c.lastPaymentTime), c.lastRow)
            << "request " << c.request << ", last payment at " << c.lastPaymentTime;
    }
}

}  // namespace
