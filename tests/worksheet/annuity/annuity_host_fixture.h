#pragma once
// Quennex.xll in the stand-in host against the stand-in data service, bound
// and ready: calls by worksheet name with arguments written as on the
// host's command line ("65", "\"Standard Ultimate Life Table\"", "{1,2;3,4}",
// "@missing", "@empty"), and the library's own C exports for comparison.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

namespace annuitytest {

namespace fs = std::filesystem;
using qn::host::Value;

inline constexpr const char* kSult = "\"Standard Ultimate Life Table\"";
inline constexpr const char* kSelect = "\"Standard Select Life Table\"";

// One host for the whole program: loading and binding take a while.
class AnnuityHost {
public:
    AnnuityHost() {
        fs::create_directories(service_.home / "Quennel" / "logs");
        std::string problem;
        loaded_ = host_.Load(QN_XLL, &problem);
        EXPECT_TRUE(loaded_) << problem;
        if (!loaded_) return;
        host_.ShareClock(&clock_);
        EXPECT_EQ(host_.Open(), 1);
        host_.RunFor(600);
        library_ = dlopen(QN_XLL, RTLD_NOW | RTLD_NOLOAD);
    }
    ~AnnuityHost() {
        if (library_ != nullptr) dlclose(library_);
        if (loaded_) host_.Unload();
    }

    Value Call(const char* name, std::initializer_list<const char*> args) {
        std::vector<Value> values;
        for (const char* a : args) values.push_back(qn::host::ParseValue(a));
        return host_.Call(std::string_view(name), values).value;
    }
    Value Call(const char* name, const std::vector<Value>& args) {
        return host_.Call(std::string_view(name), args).value;
    }
    // A number answer, or NaN (and a failure) for anything else.
    double Number(const char* name, std::initializer_list<const char*> args) {
        const Value v = Call(name, args);
        EXPECT_EQ(v.kind, Value::Kind::Num) << name << " gave " << v.ToText();
        return v.kind == Value::Kind::Num ? v.num : std::nan("");
    }
    template <class F>
    F Export(const char* name) {
        return reinterpret_cast<F>(dlsym(library_, name));
    }
    qn::host::Host& Host() { return host_; }

private:
    exports_test::SampleService service_;  // the sample tables, a per-user folder
    qn::win::ManualClock clock_;
    qn::win::ScopedClock scoped_{clock_};
    qn::host::Host host_;
    bool loaded_ = false;
    void* library_ = nullptr;
};

// Made on first use, ended after the last test.
class SharedHostEnvironment : public ::testing::Environment {
public:
    AnnuityHost& Get() {
        if (!host_) host_ = std::make_unique<AnnuityHost>();
        return *host_;
    }
    void TearDown() override { host_.reset(); }

private:
    std::unique_ptr<AnnuityHost> host_;
};

inline SharedHostEnvironment* const kSharedHost =
    static_cast<SharedHostEnvironment*>(::testing::AddGlobalTestEnvironment(new SharedHostEnvironment));

inline AnnuityHost& SharedHost() { return kSharedHost->Get(); }

}  // namespace annuitytest
