#pragma once
// One stand-in data service per test program, serving the generated sample
// items over HTTPS on loopback, with the per-user folders in a temporary
// LOCALAPPDATA, the manual clock, and the set-up run once against it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dataservice/cloud_request.h"
#include "dataservice/setup.h"
#include "platform/win/clock.h"
#include "platform/win/environment.h"
#include "tools/dataservice/test_fixture.h"

namespace qn::lookup_testing {

namespace fs = std::filesystem;

inline fs::path MakeTemporaryFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

inline fs::path SamplesScript() { return qn::standin::testing::SamplesScript(); }

struct SampleService {
    SampleService() {
        const std::string command = "python3 '" + SamplesScript().string() + "' '" + items.string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the sample items could not be made");
        service = std::make_unique<standin::testing::DataServiceProcess>(
            standin::testing::DataServiceProcess::Options{{}, {}, items, {"--role", "admin"}});
        use = std::make_unique<standin::testing::UseDataService>(*service);
        fs::create_directories(home / "QN" / "QuennexDemo");
    }
    ~SampleService() {
        use.reset();
        service.reset();
        std::error_code ec;
        fs::remove_all(items, ec);
        fs::remove_all(home, ec);
    }
    fs::path items = MakeTemporaryFolder("qn-lookup-items");
    fs::path home = MakeTemporaryFolder("qn-lookup-home");
    win::ScopedEnvironment localAppData{"LOCALAPPDATA", home.string()};
    std::unique_ptr<standin::testing::DataServiceProcess> service;
    std::unique_ptr<standin::testing::UseDataService> use;
};

inline SampleService& Samples() {
    static SampleService holder;
    return holder;
}

class LookupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Samples();
        static win::ManualClock clock;
        static win::ScopedClock scoped(clock);
        ASSERT_TRUE(qnEnsureSetup());
    }
    void SetUp() override {
        Control("clear");
        qnCloudSetCooldownUntil(0);
    }
    static std::string Control(const std::string& command) { return Samples().service->Control(command); }
    // The operations the service was asked for since the last clear.
    static std::vector<std::string> Operations() {
        const std::string line = Control("requests");
        std::vector<std::string> out;
        for (const auto& r : nlohmann::json::parse(line.substr(3))) out.push_back(r["operation"].get<std::string>());
        return out;
    }
};

}  // namespace qn::lookup_testing
