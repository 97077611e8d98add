// What a record's yearly discount column (request 2) adds to the same
// record's payment rows alone (request 1): the column's cells, the payment
// rows' cells of it and the family's cells of the rows the column reaches
// beyond the payments, each written where its row is. Timed in alternating
// batches in the same run, so that a loaded machine slows both alike.
// Goals: the ratios 1.1 (a monthly deferred annuity, 600 rows), 1.5 (a
// single payment ten years on, the column's rows beyond it) and 1.7 (a
// single payment on two interest segments) at most. Run with repetitions
// and read the medians of the ratio counter.
#include <benchmark/benchmark.h>

#include "bench/core/alternating_batches.h"
#include "bench/core/sample_service_ready.h"

namespace {

using exports_test::kUltimate;

// Read through a volatile variable so that nothing folds at compile time.
volatile double g_rate = 0.05;

// 2% for five years, then 3%; a yearly increase of 2% from the first anniversary.
const qnRateSchedule kTwoSegments[2] = {{5.0, 0.03, 1.1040808032, 5.0}, {0.0, 0.02, 1.0, 0.0}};
const qnRateSchedule kTwoPercentCola[2] = {{1.0, 0.02, 1.02, 0.99999999683768}, {0.0, 0.0, 1.0, 0.0}};

// Times `call` on a record with request 2 against the same call on the
// same record with request 1. One record serves both, so that the two sides
// write the same memory and the ratio is the column's cost alone, not that
// of a second block's cache lines.
template <class Call>
void ColumnAgainstRows(benchmark::State& state, Call call) {
    if (!bench_core::SampleServicePrepared(state)) return;
    qnDetailRecord* record = AcquireDetailMemory(12);
    if (record == nullptr) {
        state.SkipWithError("no detail memory");
    } else {
        bench_core::RaceAndReport<16>(
            state,
            [&] {
                record->request = 2;
                return call(record);
            },
            [&] {
                record->request = 1;
                return call(record);
            },
            "column", "rows");
    }
    ReleaseDetailMemory(record);
}

// Goal: ratio at most 1.1.
void BM_nax_monthly_column_vs_rows(benchmark::State& state) {
    ColumnAgainstRows(state,
                      [](qnDetailRecord* d) { return qn_nax(70, 0, 12, g_rate, kUltimate, 0, -1, 0.0, false, d); });
}

// Goal: ratio at most 1.5.
void BM_nEx_column_vs_rows(benchmark::State& state) {
    ColumnAgainstRows(state, [](qnDetailRecord* d) { return qn_nEx(65, 10, g_rate, kUltimate, 0, -1, 0.0, d); });
}

// Goal: ratio at most 1.7.
void BM_vn_two_segments_column_vs_rows(benchmark::State& state) {
    ColumnAgainstRows(state, [](qnDetailRecord* d) { return qnx_vn(10, kTwoSegments, kTwoPercentCola, d); });
}

}  // namespace

BENCHMARK(BM_nax_monthly_column_vs_rows);
BENCHMARK(BM_nEx_column_vs_rows);
BENCHMARK(BM_vn_two_segments_column_vs_rows);
