#pragma once
// The stand-in data service with its sample tables, started once for a
// benchmark program, the core set up and the sample table found; a
// benchmark that finds it unavailable skips with an error.
#include <benchmark/benchmark.h>

#include "core/exports_conventions.h"
#include "dataservice/setup.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace bench_core {

struct SampleServiceReady {
    exports_test::SampleService service;
    qn::win::ManualClock clock;
    qn::win::ScopedClock scoped{clock};
    bool ok = qnEnsureSetup() &&
              qn_ax(65, 12, 0.05, exports_test::kUltimate, -1, 0.0, false, nullptr) != QN_FAILURE_VALUE;
};

inline bool SampleServicePrepared(benchmark::State& state) {
    static SampleServiceReady ready;
    if (!ready.ok) state.SkipWithError("the stand-in data service or its sample table is not available");
    return ready.ok;
}

}  // namespace bench_core
