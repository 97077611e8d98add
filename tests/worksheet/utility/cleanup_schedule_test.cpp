// The clean-up schedule through the host on a clock that moves only when
// told: one chain of DetachAddinCleanup runs, replaced when run again,
// stopped by TurboCalc and withdrawn when the add-in is removed.
#include "host/workbook.h"
#include "tests/worksheet/utility/utility_host.h"

namespace {

using namespace utility_test;

UtilityHost& H() { return UtilityHost::Get(); }

constexpr double kSecond = 1.0 / 86400.0;

// ON.TIME entries of the clean-up command.
std::vector<qn::host::OnTimeEntry> CleanupRuns() {
    std::vector<qn::host::OnTimeEntry> runs;
    for (const auto& e : H().Host().PendingOnTime())
        if (e.macro == u"DetachAddinCleanup") runs.push_back(e);
    return runs;
}

void RunCommand(const char* name) { H().CallOutsideCells(name, {}); }

TEST(Cleanup, OneChainEveryFifteenSecondsUntilRemoved) {
    ASSERT_TRUE(CleanupRuns().empty());  // nothing starts the schedule by itself
    RunCommand("DetachAddinCleanup");
    auto runs = CleanupRuns();
    ASSERT_EQ(runs.size(), 1u);
    const double first = runs[0].time;
    EXPECT_NEAR(first - qn::host::SerialNow(), 15 * kSecond, 1e-3 * kSecond);
    EXPECT_NEAR(runs[0].latest - first, 300 * kSecond, 1e-3 * kSecond);

    // Run again by hand: the pending run is replaced, not joined by a second.
    H().Clock().Advance(5000);
    RunCommand("DetachAddinCleanup");
    runs = CleanupRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].time - first, 5 * kSecond, 1e-3 * kSecond);

    // The timer runs it again and again, one run pending at a time.
    for (int step = 0; step < 6; ++step) {
        H().Host().RunFor(10000, 1000);
        runs = CleanupRuns();
        ASSERT_EQ(runs.size(), 1u) << step;
        const double ahead = runs[0].time - qn::host::SerialNow();
        EXPECT_GT(ahead, 0);
        EXPECT_LE(ahead, 15 * kSecond + 1e-6);
    }

    // TurboCalc stops the schedule; running the command starts it again.
    RunCommand("TurboCalc");
    EXPECT_TRUE(CleanupRuns().empty());
    H().Host().RunFor(30000, 1000);
    EXPECT_TRUE(CleanupRuns().empty());
    RunCommand("DetachAddinCleanup");
    ASSERT_EQ(CleanupRuns().size(), 1u);

    // Removing the add-in withdraws the pending run.
    H().Host().Remove();
    EXPECT_TRUE(CleanupRuns().empty());
}

}  // namespace
