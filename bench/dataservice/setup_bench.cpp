// The set-up a fresh process runs before its first calculation (memory pool,
// trusted authorities, log-in to the stand-in data service on loopback, the
// item directory and its copy in the per-user folder), against one
// data request over the connection the set-up left, timed in the same run.
// Each iteration is a new process (the set-up runs once per process); the
// first run, untimed, writes the directory's copy. Counters:
//   setup_ms           qn_SetupDLL's work in a fresh process
//   request_ms         one data request after it
//   setup_over_request their ratio
//   step<i>_ms         the set-up's steps (3 is the log-in and directory)
// Goal: setup_ms under 10 on loopback.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "dataservice/connection.h"
#include "dataservice/setup.h"
#include "tests/core/exports_service.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSteps = 10;

// What a child measured, in milliseconds: the set-up's steps, the set-up,
// the request after it; a negative set-up when it failed.
struct Timings {
    std::array<double, kSteps> steps{};
    double setup = -1.0;
    double request = 0.0;
};

Clock::time_point gStepStart[kSteps + 1];

void MarkStep(int step) { gStepStart[step - 1] = Clock::now(); }

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs in the child: set-up, then one request.
Timings MeasureFreshProcess() {
    Timings t;
    qnSetSetupStepHook(&MarkStep);
    const auto t0 = Clock::now();
    const bool ok = qnEnsureSetup();
    const auto t1 = Clock::now();
    if (!ok) return t;
    gStepStart[kSteps] = t1;
    for (int i = 0; i < kSteps; ++i) t.steps[i] = Ms(gStepStart[i], gStepStart[i + 1]);
    t.setup = Ms(t0, t1);
    const std::int64_t version = qnGetDataVersionFromServer();
    t.request = version != 0 ? Ms(t1, Clock::now()) : -1.0;
    return t;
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
    Timings sum;
    sum.setup = 0.0;
    for (auto _ : state) {
        Timings t;
        if (!RunChild(t)) {
            state.SkipWithError("the set-up failed");
            return;
        }
        sum.setup += t.setup;
        sum.request += t.request;
        for (int i = 0; i < kSteps; ++i) sum.steps[i] += t.steps[i];
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["setup_ms"] = sum.setup / n;
    state.counters["request_ms"] = sum.request / n;
    state.counters["setup_over_request"] = sum.setup / sum.request;
    for (int i = 0; i < kSteps; ++i) state.counters["step" + std::to_string(i + 1) + "_ms"] = sum.steps[i] / n;
}
BENCHMARK(SetupOverRequest)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
