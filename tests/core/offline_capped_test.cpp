// The valuation entry called by a C program that loads the add-in with
// dlopen (so the C++ runtime arrives with the add-in), a fresh thread for
// the call and the address space capped above what the process holds when
// the call starts: one child process a cap. Whatever the cap, the call
// answers a value, a failure envelope or (only when memory runs out) null;
// the process is never ended inside it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/run_command.h"

namespace {

namespace fs = std::filesystem;

// The fuzzer's "project" seed over 1,200 months, its active member traced:
// an answer of tens of MB, so that memory runs out inside the call.
fs::path LongTracedProject() {
    const char* source = std::getenv("QN_SOURCE_DIR");
    const fs::path seed = fs::path(source != nullptr ? source : ".") / "fuzz/corpus/valuation_json/project.json";
    std::ifstream in(seed);
    if (!in) return {};
    nlohmann::json request = nlohmann::json::parse(in);
    if (!request.contains("traceParticipant")) return {};
    request["basis"]["horizonMonths"] = 1200;
    const fs::path file = fs::temp_directory_path() / ("qn-capped-project-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << request.dump();
    return file;
}

TEST(OfflineCapped, EveryCapAnswersAndNoneEndsTheProcess) {
    const fs::path request = LongTracedProject();
    ASSERT_FALSE(request.empty()) << "no traced project seed under QN_SOURCE_DIR";
    bool failedForMemory = false;
    // From nothing left to more than the call needs (the last).
    for (int mib : {0, 1, 2, 4, 8, 16, 32, 64, 128, 1024}) {
        SCOPED_TRACE("cap " + std::to_string(mib) + " MiB");
        const qn::testing::Finished run = qn::testing::RunCommand(
            "timeout -k 10 180 '" QN_CAPPED_EVALUATE "' '" QN_XLL "' '" + request.string() + "' " +
            std::to_string(mib) + " 2>&1");
        EXPECT_EQ(run.status, 0) << run.out;
        if (run.status != 0) continue;
        std::istringstream line(run.out);
        int cap = -1;
        std::string outcome;
        line >> cap >> outcome;
        EXPECT_EQ(cap, mib) << run.out;
        if (mib == 1024) {
            EXPECT_EQ(outcome, "value") << run.out;
        } else {
            EXPECT_TRUE(outcome == "value" || outcome == "failure" || outcome == "null") << run.out;
            failedForMemory = failedForMemory || outcome != "value";
        }
    }
    EXPECT_TRUE(failedForMemory) << "no cap made memory run out inside the call";
    fs::remove(request);
}

}  // namespace
