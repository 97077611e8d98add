// The worksheet_call fuzzer's seeds reach the functions they were written
// for: each names a registered function, and its arguments convert to the
// types the function registered, so the call reaches the function's body. A
// seed that is meant to stop at the conversion says so in its file name
// ("-refused"), and must stop there. Whatever range a seed names, the call
// comes from a range the harness keeps small.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/worksheet_call_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The empty texts of a result: what it was padded with to fill its range.
std::int64_t PaddedCells(const qn::host::Value& result) {
    std::int64_t n = 0;
    for (const qn::host::Value& item : result.items)
        if (item.kind == qn::host::Value::Kind::Str && item.str.empty()) ++n;
    return n;
}

TEST(WorksheetCallSeeds, EachNamesARegisteredFunctionAndReachesItsBody) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::vector<fs::path> seeds;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(source) / "fuzz/corpus/worksheet_call"))
        seeds.push_back(e.path());
    ASSERT_FALSE(seeds.empty());

    qn::fuzz::WorksheetCallFixture fixture(QN_XLL);
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        std::stringstream line;
        line << in.rdbuf();
        const qn::fuzz::WorksheetCallOutcome outcome = fixture.Run(line.str());
        EXPECT_TRUE(outcome.named) << "no registered function of that name; the line picked "
                                   << Narrow(outcome.function);
        ASSERT_TRUE(outcome.made) << Narrow(outcome.function) << " has no entry for that interface";
        const bool refused = seed.filename().string().ends_with("-refused");
        EXPECT_EQ(outcome.result.called, !refused)
            << Narrow(outcome.function) << ": " << outcome.result.problem << " -> "
            << outcome.result.value.ToText();
        // A result fills its calling range with empty texts up to a whole
        // column, which takes seconds under the sanitizers: the harness
        // calls from no range that large, so that a slow call stays a finding.
        EXPECT_LE(outcome.callingCells, qn::fuzz::kMostCallingCells) << Narrow(outcome.function);
        EXPECT_LE(PaddedCells(outcome.result.value), qn::fuzz::kMostCallingCells) << Narrow(outcome.function);
    }
}

}  // namespace
