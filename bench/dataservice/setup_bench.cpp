// qn_SetupDLL as a caller meets it: a fresh process loads the library with
// dlopen and calls it against the stand-in data service on loopback
// (memory pool, trusted authorities, log-in, the item directory and its copy
// in the per-user folder), against one data request after it
// (qn_GetDataVersion), timed in the same run. Each iteration is a new
// process (the set-up runs once per process); the first run, untimed,
// writes the directory's copy. Counters:
//   setup_ms           qn_SetupDLL in a fresh process (median of the children)
//   request_ms         one data request after it (median)
//   setup_over_request their ratio
// Goal: setup_ms under 10 on loopback.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "tests/core/exports_service.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a child measured, in milliseconds; negative when it failed.
struct Timings {
    double setup = -1.0;
    double request = -1.0;
};

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs in the child: loads the library, then times the set-up and one
// request.
Timings MeasureFreshProcess() {
    using Setup = std::int16_t (*)(const char16_t**);
    using DataVersion = std::int32_t (*)(double*, double*);
    Timings t;
    // QN_BENCH_LIBRARY names another build of the library to compare with.
    const char* other = std::getenv("QN_BENCH_LIBRARY");
    void* library = dlopen(other != nullptr ? other : QN_XLL, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return t;
    auto setup = reinterpret_cast<Setup>(dlsym(library, "qn_SetupDLL"));
    auto version = reinterpret_cast<DataVersion>(dlsym(library, "qn_GetDataVersion"));
    if (setup == nullptr || version == nullptr) return t;
    const auto t0 = Clock::now();
    const bool ok = setup(nullptr) == 1;
    const auto t1 = Clock::now();
    if (!ok) return t;
    t.setup = Ms(t0, t1);
    double directoryTime = 0.0, dataVersion = 0.0;
    if (version(&directoryTime, &dataVersion) == 1) t.request = Ms(t1, Clock::now());
    return t;
}

// On a shared machine a few children meet a busy moment; the median keeps
// them from setting the figure.
double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A new process's timings, read back through a pipe.
bool RunChild(Timings& out) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(pipeEnds[0]);
        const Timings t = MeasureFreshProcess();
        const bool written = write(pipeEnds[1], &t, sizeof t) == static_cast<ssize_t>(sizeof t);
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    const bool read_all = read(pipeEnds[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return read_all && WIFEXITED(status) && WEXITSTATUS(status) == 0 && out.setup >= 0.0 && out.request >= 0.0;
}

void SetupOverRequest(benchmark::State& state) {
    static exports_test::SampleService service;
    Timings first;
    if (!RunChild(first)) {  // writes the directory's copy
        state.SkipWithError("the set-up against the stand-in data service failed");
        return;
    }
    std::vector<double> setups, requests;
    for (auto _ : state) {
        Timings t;
        if (!RunChild(t)) {
            state.SkipWithError("the set-up failed");
            return;
        }
        setups.push_back(t.setup);
        requests.push_back(t.request);
    }
    const double setup = Median(setups), request = Median(requests);
    state.counters["setup_ms"] = setup;
    state.counters["request_ms"] = request;
    state.counters["setup_over_request"] = setup / request;
}
BENCHMARK(SetupOverRequest)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
