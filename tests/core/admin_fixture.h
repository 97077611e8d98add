#pragma once
// The table-administration exports' tests: one stand-in data service per
// test program, run as the administrator or as an ordinary user, the set-up
// run against it, and the operations the service was asked for.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dataservice/cloud_request.h"
#include "dataservice/setup.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace admin_test {

inline exports_test::SampleService& Service(bool administrator) {
    static exports_test::SampleService service(administrator ? std::vector<std::string>{"--role", "admin"}
                                                             : std::vector<std::string>{});
    return service;
}

template <bool Administrator> class AdminTestBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Service(Administrator);
        // Creation times of written items read "Jan 1, 2026 @ 12:00:00.123 UTC".
        static qn::win::ManualClock clock(1767268800123LL);
        static qn::win::ScopedClock scoped(clock);
        ASSERT_TRUE(qnEnsureSetup());
    }
    void SetUp() override {
        Control("clear");
        qnCloudSetCooldownUntil(0);
    }
    static std::string Control(const std::string& command) { return Service(Administrator).service->Control(command); }
    // The operations the service was asked for since the last clear.
    static std::vector<std::string> Operations() {
        const std::string line = Control("requests");
        std::vector<std::string> out;
        for (const auto& r : nlohmann::json::parse(line.substr(3))) out.push_back(r["operation"].get<std::string>());
        return out;
    }
};

// Names one after another, each with its terminating 0, as qnDeleteNames
// takes them.
inline std::u16string NameList(std::initializer_list<std::u16string_view> names) {
    std::u16string list;
    for (auto name : names) {
        list += name;
        list += u'\0';
    }
    return list;
}

}  // namespace admin_test
