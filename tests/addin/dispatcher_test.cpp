// The start-up dispatcher and startup.log, driven tick by tick in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "addin/dispatcher.h"
#include "addin/startup_log.h"
#include "addin/worksheet_lock.h"
#include "platform/win/clock.h"
#include "platform/win/environment.h"

namespace {

namespace fs = std::filesystem;
using namespace qn::addin;

class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    ~DispatcherTest() override {
        qnStopDispatcher();
        fs::remove_all(folder_);
    }

    fs::path LogFile() const { return folder_ / "Quennel" / "logs" / "startup.log"; }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        std::ifstream in(LogFile());
        for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find(" UTC | ") + 7));
        return out;
    }

    fs::path folder_ = fs::temp_directory_path() / ("qn_dispatcher_" + std::to_string(::getpid()));
    qn::win::ScopedEnvironment local_{"LOCALAPPDATA", folder_.string()};
    qn::win::ManualClock clock_{1736240703000LL};  // 2025-01-07 09:05:03 UTC
    qn::win::ScopedClock scoped_{clock_};
    int flushes_ = 0;
};

TEST_F(DispatcherTest, TheStartUpRunsOnceAndLogsItsOutcome) {
    int runs = 0;
    qnStartDispatcher([&] { return ++runs > 0; }, [&] { ++flushes_; });
    qnDispatcherTick();
    qnDispatcherTick();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(qnCoreReady());
    std::ifstream in(LogFile());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "2025-1-7 9:5:3 UTC | QN functions are ready");
}

TEST_F(DispatcherTest, ATickSkipsWhileAnotherThreadCalculates) {
    int runs = 0;
    qnStartDispatcher([&] { return ++runs > 0; }, [] {});
    std::unique_lock<std::recursive_mutex> busy(qnWorksheetLock());
    std::thread tick([] { qnDispatcherTick(); });
    tick.join();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(qnDispatcherState().startupDue);
    busy.unlock();
    qnDispatcherTick();
    EXPECT_EQ(runs, 1);
}

TEST_F(DispatcherTest, ATaskThatThrowsIsLoggedWithItsStageAndNeverRunsAgain) {
    int runs = 0;
    qnStartDispatcher(
        [&]() -> bool {
            ++runs;
            qnLogStartupStage("binding calculation functions");
            throw std::bad_alloc();
        },
        [] {});
    qnDispatcherTick();
    qnDispatcherTick();
    EXPECT_EQ(runs, 1);
    const std::vector<std::string> expected = {
        "Core initialization stage: binding calculation functions",
        "Core initialization exception at binding calculation functions: class std::bad_alloc",
        "Core library initialization failed; restart required",
    };
    EXPECT_EQ(Messages(), expected);
    EXPECT_TRUE(qnDispatcherState().initializationFailed);
    EXPECT_FALSE(qnCoreReady());
}

TEST_F(DispatcherTest, ATaskThatFailsGivesOneLine) {
    qnStartDispatcher([] { return false; }, [] {});
    qnDispatcherTick();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Core library initialization failed; restart required"});
}

// A flush asked for before the core is ready waits for it, then runs once.
TEST_F(DispatcherTest, AnEarlyFlushRequestIsKeptUntilTheCoreIsReady) {
    bool ready = false;
    qnStartDispatcher([&] { return ready; }, [&] { ++flushes_; });
    qnRequestFlush();
    qnDispatcherTick();  // start-up fails: not ready
    EXPECT_EQ(flushes_, 0);
    EXPECT_TRUE(qnDispatcherState().flushDue);
    qnStopDispatcher();

    ready = true;
    qnStartDispatcher([&] { return ready; }, [&] { ++flushes_; });
    qnRequestFlush();
    qnDispatcherTick();  // becomes ready in this tick
    EXPECT_EQ(flushes_, 0);
    qnDispatcherTick();
    qnDispatcherTick();
    EXPECT_EQ(flushes_, 1);
}

TEST_F(DispatcherTest, ASecondStartKeepsTheFirstCallables) {
    int first = 0, second = 0;
    qnStartDispatcher([&] { return ++first > 0; }, [] {});
    qnStartDispatcher([&] { return ++second > 0; }, [] {});
    qnDispatcherTick();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    qnStopDispatcher();
    EXPECT_FALSE(qnDispatcherState().running);
    qnStartDispatcher([&] { return ++second > 0; }, [] {});
    EXPECT_TRUE(qnDispatcherState().running);
    qnDispatcherTick();
    EXPECT_EQ(second, 1);
}

TEST_F(DispatcherTest, TheLogIsEmptiedOnlyAbove256KiB) {
    for (std::uintmax_t size : {262144u, 262145u}) {
        fs::create_directories(LogFile().parent_path());
        {
            std::ofstream out(LogFile(), std::ios::trunc);
            out << std::string(size - 1, 'x') << '\n';
        }
        qnStartupLog("next");
        const auto after = fs::file_size(LogFile());
        if (size == 262144u) EXPECT_GT(after, size);
        else EXPECT_LT(after, 100u);
    }
}

TEST_F(DispatcherTest, StageAndRetiredParameterLines) {
    qnLogStartupStage(nullptr);
    qnWarnRetiredProjectionParams();
    qnWarnRetiredProjectionParams();
    qnWarnRetiredProjectionParams();
    std::thread other([] { qnWarnRetiredProjectionParams(); });
    other.join();
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Core initialization stage: unknown initialization step");
    EXPECT_EQ(messages[1].rfind("Unsupported mortality projection parameter: Year=", 0), 0u);
    EXPECT_EQ(messages[2], messages[1]);
}

}  // namespace
