#pragma once
// The stand-in data service with its sample tables, started on loopback with
// the per-user folders in a temporary LOCALAPPDATA, for the exports' tests
// and benchmarks.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/environment.h"
#include "tools/dataservice/test_fixture.h"

namespace exports_test {

namespace fs = std::filesystem;

inline fs::path TemporaryFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

struct SampleService {
    // arguments: extra options of the service, for example {"--role", "admin"}.
    explicit SampleService(std::vector<std::string> arguments = {}) {
        const fs::path script = qn::standin::testing::SamplesScript();
        const std::string command = "python3 '" + script.string() + "' '" + items.string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the sample items could not be made");
        service = std::make_unique<qn::standin::testing::DataServiceProcess>(
            qn::standin::testing::DataServiceProcess::Options{{}, {}, items, std::move(arguments)});
        use = std::make_unique<qn::standin::testing::UseDataService>(*service);
        fs::create_directories(home / "QN" / "QuennexDemo");
    }
    ~SampleService() {
        use.reset();
        service.reset();
        std::error_code ec;
        fs::remove_all(items, ec);
        fs::remove_all(home, ec);
    }
    fs::path items = TemporaryFolder("qn-exports-items");
    fs::path home = TemporaryFolder("qn-exports-home");
    qn::win::ScopedEnvironment localAppData{"LOCALAPPDATA", home.string()};
    std::unique_ptr<qn::standin::testing::DataServiceProcess> service;
    std::unique_ptr<qn::standin::testing::UseDataService> use;
};

inline constexpr const char16_t* kUltimate = u"Standard Ultimate Life Table";
inline constexpr const char16_t* kSelect = u"Standard Select Life Table";

}  // namespace exports_test
