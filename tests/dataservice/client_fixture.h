#pragma once
// What the data-service client tests share: a stand-in service per test
// program (administrator role, its own item folder), the per-user folders in
// a temporary LOCALAPPDATA, and the manual clock, so that retries, budgets
// and cooldowns take no real time.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dataservice/cloud_request.h"
#include "platform/crypto/crypto.h"
#include "platform/win/clock.h"
#include "platform/win/environment.h"
#include "tools/dataservice/test_fixture.h"

namespace qn::testing_support {

namespace fs = std::filesystem;
using standin::testing::DataServiceProcess;
using standin::testing::UseDataService;

inline fs::path MakeTemporaryFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// One service for the whole program: starting one per test costs more than
// the tests themselves. Its item folder goes when the program ends.
struct SharedServiceHolder {
    fs::path items = MakeTemporaryFolder("qn-client-items");
    DataServiceProcess service{DataServiceProcess::Options{{}, {}, items, {"--role", "admin"}}};
    ~SharedServiceHolder() {
        std::error_code ec;
        fs::remove_all(items, ec);
    }
};
inline SharedServiceHolder& Shared() {
    static SharedServiceHolder holder;
    return holder;
}
inline DataServiceProcess& SharedService() { return Shared().service; }

class ClientTest : public ::testing::Test {
protected:
    ClientTest()
        : folder_(MakeTemporaryFolder("qn-client")),
          localAppData_("LOCALAPPDATA", folder_.string()),
          use_(SharedService()),
          scopedClock_(clock_) {
        fs::create_directories(folder_ / "QN" / "QuennexDemo");
        Service().Control("clear");
        qnCloudSetCooldownUntil(0);
        qnCloudSetThreadDeadline(0);
    }
    ~ClientTest() override {
        qnCloudSetCooldownUntil(0);
        qnCloudSetThreadDeadline(0);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    static DataServiceProcess& Service() { return SharedService(); }
    static void Force(const std::string& words) { ASSERT_EQ(Service().Control("next " + words), "ok"); }
    // Forces a 200 answer whose "data" holds the given bytes.
    static void ForceReply(const std::string& op, const std::vector<std::uint8_t>& bytes, int type = 0) {
        nlohmann::json body{{"data", crypto::Base64Encode(bytes.data(), bytes.size())},
                            {"type", type},
                            {"timestamp", 1700000000000LL}};
        Force("op=" + op + " status=200 body=" + body.dump());
    }
    // The requests the service received since the last clear.
    static nlohmann::json Requests() {
        const std::string line = Service().Control("requests");
        return nlohmann::json::parse(line.substr(3));
    }
    std::string LogText() const {
        std::ifstream in(folder_ / "Quennel" / "logs" / "data-requests.log", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path folder_;
    win::ScopedEnvironment localAppData_;
    UseDataService use_;
    win::ManualClock clock_;
    win::ScopedClock scopedClock_;
};

}  // namespace qn::testing_support
