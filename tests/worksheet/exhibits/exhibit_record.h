#pragma once
// Detail records built by hand for the renderer and solver tests, and the
// entry points the renderers reach bound to the library's own functions.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "addin/entry_points.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"
#include "runtime/text.h"

namespace exhibittest {

inline void BindEntryPoints() {
    ASSERT_TRUE(qnInitMemoryPool());
    qnInitDetailMemory();
    auto& t = qn::addin::qnEntryPointTable;
    t.AcquireDetailMemory = &AcquireDetailMemory;
    t.ReleaseDetailMemory = &ReleaseDetailMemory;
    t.qn_ExhibitSizeStr = &qn_ExhibitSizeStr;
}

// A record of `columns` values a row, its rows given in order.
inline qnDetailRecord* MakeRecord(int columns, const std::vector<std::vector<double>>& rows, int paymentRows,
                                  bool timing = false) {
    qnDetailRecord* d = AcquireDetailMemory(1);
    d->valuesPerRow = columns;
    d->rowCount = paymentRows;
    d->timing = timing ? 1 : 0;
    for (std::size_t k = 0; k < rows.size(); ++k)
        for (int j = 0; j < columns && j < static_cast<int>(rows[k].size()); ++j) d->rows[k * columns + j] = rows[k][j];
    return d;
}

// A flat schedule and one of 4 % for five years, 6 % after.
inline const qnRateSchedule kFlat5[1] = {{0.0, 0.05, 1.0, 0.0}};
inline const qnRateSchedule kFourThenSix[2] = {{5.0, 0.06, std::pow(1.04, 5), 5.0}, {0.0, 0.04, 1.0, 0.0}};

inline std::int32_t FreeDetailBlocks() {
    std::int32_t sum = 0;
    for (int k = 0; k < qnPoolClassCount; ++k) sum += qnPoolClassFree(k);
    return sum;
}

}  // namespace exhibittest
