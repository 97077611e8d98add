// A start-up whose set-up fails, in a process of its own: the core's set-up
// outcome lasts as long as the process.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "platform/win/clock.h"
#include "platform/win/environment.h"
#include "tools/dataservice/test_fixture.h"

namespace {

namespace fs = std::filesystem;
using qn::host::Host;
using qn::host::ParseValue;
using qn::host::Value;

std::string Slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The message parts of startup.log, in order.
std::vector<std::string> StartupMessages(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        auto bar = line.find(" UTC | ");
        if (bar != std::string::npos) out.push_back(line.substr(bar + 7));
    }
    return out;
}


// Without a reachable data service the set-up fails: the failure is logged,
// every call keeps answering #VALUE!, and the task is never run again.
TEST(ShellStartFailure, AFailedBindingLeavesEveryCallAnError) {
    const fs::path folder = fs::temp_directory_path() / ("qn_shell_fail_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Quennel" / "logs");
    fs::create_directories(folder / "QN" / "QuennexDemo");  // the set-up gets as far as the log-in
    // Removed however the test ends, after the host below is gone.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(&folder, [](const fs::path* f) {
        std::error_code ec;
        fs::remove_all(*f, ec);
    });
    {
        qn::win::ScopedEnvironment local("LOCALAPPDATA", folder.string());
        qn::win::ScopedEnvironment endpoint("QUENNEX_DATA_SERVICE", std::string("127.0.0.1:1"));
        qn::win::ManualClock clock;
        qn::win::ScopedClock scoped(clock);
        Host host;
        ASSERT_TRUE(host.Load(QN_SHELL_TEST_ADDIN));
        host.ShareClock(&clock);
        ASSERT_EQ(host.Open(), 1);
        host.RunFor(3000);
        auto messages = StartupMessages(folder / "Quennel" / "logs" / "startup.log");
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "Core library initialization failed; restart required");
        // The line before names the reason.
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2].rfind(
                      "Core library set-up failed: The log-in to the data service failed: the data service could "
                      "not be reached",
                      0),
                  0u)
            << messages[messages.size() - 2];
        EXPECT_EQ(std::count(messages.begin(), messages.end(),
                             "Core library initialization failed; restart required"),
                  1);
        EXPECT_NE(Slurp(folder / "Quennel" / "logs" / "qnLog.txt").find("Error:  QN Initialization Failed\n"),
                  std::string::npos);
        EXPECT_EQ(host.Call(std::string_view("ShellTestThrow"), {Value::Number(7)}).value,
                  Value::Error(xlerrValue));
        EXPECT_EQ(host.Call(std::string_view("ShellTestRand"), {}).value, Value::Error(xlerrValue));
    }
    // The reason follows on a line of its own, and the exit line written
    // when the host unloaded the add-in starts the next one.
    const std::string log = Slurp(folder / "Quennel" / "logs" / "qnLog.txt");
    const std::string failed = "Error:  QN Initialization Failed\n";
    const std::size_t at = log.find(failed);
    ASSERT_NE(at, std::string::npos) << log;
    const std::size_t reasonEnd = log.find('\n', at + failed.size());
    ASSERT_NE(reasonEnd, std::string::npos) << log;
    EXPECT_GT(reasonEnd, at + failed.size()) << "no reason given:\n" << log;
    EXPECT_EQ(log.compare(reasonEnd + 1, 5, "Exit "), 0) << log;
}

}  // namespace
