// The add-in shell through the stand-in host: open, the start-up task's
// binding and its logs, calls before and after binding, the frame's
// exception mapping, the lock, the wizard options, close and remove.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include "host/host.h"
#include "include/quennex.h"
#include "runtime/age_service.h"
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

// A test's own folder under the temporary folder, removed when the test ends
// however it ends. One folder, not one per parameter: the test's name
// ("Name/0") becomes "Name_0".
class ScratchFolder {
public:
    ScratchFolder() {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');
        path_ = fs::temp_directory_path() / ("qn_shell_" + std::to_string(::getpid()) + "_" + test);
        fs::remove_all(path_);
        fs::create_directories(path_ / "Quennel" / "logs");
        fs::create_directories(path_ / "QN" / "QuennexDemo");
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class ShellTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        host_.SetExcelVersion(GetParam());
        std::string problem;
        ASSERT_TRUE(host_.Load(QN_SHELL_TEST_ADDIN, &problem)) << problem;
        host_.ShareClock(&clock_);
    }
    void TearDown() override { host_.Unload(); }

    Value Call(const char* name, std::vector<Value> args = {}) {
        return host_.Call(std::string_view(name), args).value;
    }
    Value Kind(int kind) { return Call("ShellTestThrow", {Value::Number(kind)}); }
    fs::path Logs() const { return folder_ / "Quennel" / "logs"; }
    bool Older() const { return GetParam() < 12; }

    // First, so that it goes last, after the host and the service.
    ScratchFolder scratch_;
    const fs::path folder_ = scratch_.path();
    qn::win::ScopedEnvironment local_{"LOCALAPPDATA", folder_.string()};
    qn::standin::testing::DataServiceProcess service_;
    qn::standin::testing::UseDataService use_{service_};
    qn::win::ManualClock clock_;
    qn::win::ScopedClock scoped_{clock_};
    Host host_;
};

const double kV10 = std::pow(1.05, -10);

TEST_P(ShellTest, OpenBindsTheCoreOnTheFirstFreeTick) {
    ASSERT_EQ(host_.Open(), 1);
    EXPECT_EQ(host_.AddInManagerInfo(Older()), Value::Text(std::string_view("Quennel Addin v6")));
    EXPECT_FALSE(host_.Find(u"FinalAvgComp"));
    EXPECT_TRUE(host_.Find(u"FinalAvgComp2"));

    // Before the first tick the core is not bound: an error, never a crash.
    EXPECT_EQ(Kind(7), Value::Error(xlerrValue));
    EXPECT_EQ(Kind(0), Value::Number(0));  // a body that needs no core runs
    if (!Older()) {
        EXPECT_EQ(Call("ShellTestRand"), Value::Error(xlerrValue));
    }

    host_.RunFor(600);
    const std::vector<std::string> expected = {
        "Core initialization stage: binding embedded QN library",
        "Core initialization stage: initializing core and company directory",
        "Core initialization stage: binding calculation functions",
        "Core initialization stage: loading date conventions",
        "Core initialization stage: binding calendar callbacks",
        "Core initialization stage: QN library initialization complete",
        "QN functions are ready",
    };
    EXPECT_EQ(StartupMessages(Logs() / "startup.log"), expected) << Slurp(Logs() / "qnLog.txt");
    const std::string log = Slurp(Logs() / "qnLog.txt");
    EXPECT_EQ(log.rfind("Quennel Log:\n\nStarted ", 0), 0u) << log;
    EXPECT_NE(log.find(Older() ? "Excel 11.0\n" : "Excel " + std::to_string(GetParam()) + ".0\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Quennex 0.4.6 - Demo\n\nLoading QN Library.\n\nQN Library Present.\n\n"), std::string::npos)
        << log;

    ASSERT_EQ(Kind(7).kind, Value::Kind::Num);
    EXPECT_NEAR(Kind(7).num, kV10, 1e-15);
    if (!Older()) {
        EXPECT_NEAR(Call("ShellTestRand").num, kV10, 1e-15);
    }

    // The worksheet layer's date table is now the core's: same answers.
    void* self = dlopen(QN_SHELL_TEST_ADDIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto age = reinterpret_cast<decltype(&qn_Age)>(dlsym(self, "qn_Age"));
    for (int method : {0, 1, 3, 5, 99}) EXPECT_EQ(age(20000, 45000, method), qnAgeByMethod(20000, 45000, method));
    dlclose(self);

    // Later ticks do not run the start-up again.
    host_.RunFor(2000);
    EXPECT_EQ(StartupMessages(Logs() / "startup.log").size(), expected.size());
}

TEST_P(ShellTest, BothEntriesPassEveryArgumentKind) {
    ASSERT_EQ(host_.Open(), 1);
    auto mix = host_.Find(u"ShellTestMix");
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->procedure, Older() ? u"ShellTestMix_4" : u"ShellTestMix_12");
    EXPECT_EQ(Call("ShellTestMix", {ParseValue("\"abc\""), Value::Number(1.5), Value::Number(-7),
                                    Value::Number(12), Value::Boolean(true), ParseValue("\"txt\"")}),
              Value::Text(std::string_view("abc|1.500000|-7|12|T|txt")));
    // The _12-only function is offered only through the newer interface.
    EXPECT_EQ(host_.Find(u"ShellTestRand").has_value(), !Older());
}

TEST_P(ShellTest, TheFrameTurnsEveryWayOutOfABodyIntoAValue) {
    ASSERT_EQ(host_.Open(), 1);
    // One body under the four failure answers a row declares: the
    // application's hook, #VALUE!, FALSE and #GETTING_DATA.
    const Value value = Value::Error(xlerrValue), no = Value::Boolean(false), getting = Value::Error(xlerrGettingData);
    const struct {
        int kind;
        Value hook, asValue, asFalse, asGetting;
    } cases[] = {
        {1, value, value, no, getting},                                                  // conversion
        {2, Value::Error(xlerrDiv0), value, no, getting},                                // a carried error
        {3, Value::Text(std::string_view("#ERROR: boom")), value, no, getting},         // other toolkit
        {4, value, value, no, getting},                                                  // not the toolkit's
        {9, value, value, no, getting},                                                  // not an exception class
        // Not failures: the same under every answer.
        {5, Value::Error(xlerrNA), Value::Error(xlerrNA), Value::Error(xlerrNA), Value::Error(xlerrNA)},
        {6, value, value, value, value},  // never set
        {42, Value::Number(42), Value::Number(42), Value::Number(42), Value::Number(42)},
    };
    for (const auto& c : cases) {
        const Value kind = Value::Number(c.kind);
        EXPECT_EQ(Kind(c.kind), c.hook) << c.kind;
        EXPECT_EQ(Call("ShellTestThrowValue", {kind}), c.asValue) << c.kind;
        EXPECT_EQ(Call("ShellTestThrowFalse", {kind}), c.asFalse) << c.kind;
        EXPECT_EQ(Call("ShellTestThrowGetting", {kind}), c.asGetting) << c.kind;
    }
}

TEST_P(ShellTest, CallsFromSeveralThreadsRunOneAtATime) {
    ASSERT_EQ(host_.Open(), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) Kind(8);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Kind(8), Value::Number(1));  // never two bodies at once
}

TEST_P(ShellTest, TheWizardOptionsComeFromTheRow) {
    ASSERT_EQ(host_.Open(), 1);
    host_.SetFunctionWizard(true);
    EXPECT_EQ(Call("ShellTestWizard", {Value::Number(1)}), Value::Error(xlerrNA));
    EXPECT_EQ(host_.WizardFunction(), "ShellTestWizard");  // its row has a value list
    EXPECT_EQ(Kind(3 + 39), Value::Number(42));            // calculates in the wizard
    host_.SetFunctionWizard(false);
    EXPECT_EQ(Call("ShellTestWizard", {Value::Number(1)}), Value::Number(1));
}

TEST_P(ShellTest, TheHelpLinkIsTheFileUrlOfTheLocalPage) {
    const fs::path page = folder_ / "Quennel" / "help" / "helpMortalityTables.htm";
    fs::create_directories(page.parent_path());
    std::ofstream(page) << "<html></html>";
    ASSERT_EQ(host_.Open(), 1);
    // An absolute path brings its own slash: three after "file:", never four.
    ASSERT_TRUE(page.is_absolute());
    const std::u16string link = u"file://" + page.generic_u16string() + u"!0";
    EXPECT_EQ(host_.Find(u"qx")->helpTopic, link);           // takes a TableName
    EXPECT_EQ(host_.Find(u"qnScaleRate")->helpTopic, link);  // named for it
    EXPECT_EQ(host_.Find(u"Age")->helpTopic, u"");
}

TEST_P(ShellTest, CloseStopsTheDispatcherAndRemoveWritesTheExitLine) {
    ASSERT_EQ(host_.Open(), 1);
    ASSERT_EQ(host_.Close(), 1);
    host_.RunFor(2000);  // no ticks reach a stopped dispatcher
    EXPECT_FALSE(fs::exists(Logs() / "startup.log"));

    ASSERT_EQ(host_.Open(), 1);
    host_.RunFor(600);
    EXPECT_NEAR(Kind(7).num, kV10, 1e-15);
    host_.Remove();
    host_.Unload();  // detach writes a second exit line
    const std::string log = Slurp(Logs() / "qnLog.txt");
    const auto first = log.find("Exit ");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("Exit ", first + 1), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Interfaces, ShellTest, ::testing::Values(16, 11),
                         [](const auto& tested) { return "Excel" + std::to_string(tested.param); });

}  // namespace
