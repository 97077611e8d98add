#pragma once
// For tests: certificates made once per test program, and the stand-in data
// service run as a child process on 127.0.0.1, controlled through its
// standard input and stopped when the object goes away.
//
//   qn::standin::testing::DataServiceProcess service;
//   qn::standin::testing::UseDataService use(service);  // sets QUENNEX_DATA_SERVICE(_CA)
//   service.Control("next status=503");                  // the next request gets 503
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/environment.h"

namespace qn::standin::testing {

// The sample-table generator of the stand-in service. Tests run under ctest,
// which names the source tree in QN_SOURCE_DIR; a compiler cache may rewrite
// __FILE__ to a relative path, so it is only the fallback.
inline std::filesystem::path SamplesScript() {
    const char* root = std::getenv("QN_SOURCE_DIR");
    const std::filesystem::path base = root && *root
        ? std::filesystem::path(root)
        : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    return base / "tools" / "dataservice" / "samples" / "make_samples.py";
}

struct Certificates {
    std::filesystem::path folder;
    std::filesystem::path ca;             // the authority that issued the two below
    std::filesystem::path serverCert;     // localhost, 127.0.0.1, ::1
    std::filesystem::path serverKey;
    std::filesystem::path wrongHostCert;  // issued for another host name
    std::filesystem::path wrongHostKey;
    std::filesystem::path expiredCert;    // localhost, 127.0.0.1, ::1, expired a day ago
    std::filesystem::path expiredKey;
    std::filesystem::path otherCa;        // an authority that issued nothing here
};

// Made on first use in a temporary folder, removed when the program ends.
// Throws std::runtime_error when they cannot be made.
const Certificates& TestCertificates();

class DataServiceProcess {
public:
    struct Options {
        std::filesystem::path cert;  // default: TestCertificates().serverCert
        std::filesystem::path key;
        std::filesystem::path items;  // default: an empty temporary folder
        std::vector<std::string> arguments;
    };

    DataServiceProcess();
    explicit DataServiceProcess(Options options);
    ~DataServiceProcess();
    DataServiceProcess(const DataServiceProcess&) = delete;
    DataServiceProcess& operator=(const DataServiceProcess&) = delete;

    std::uint16_t Port() const { return port_; }
    // "127.0.0.1:<port>"
    std::string Endpoint() const;
    // Sends one control command and answers its reply line ("ok ...").
    std::string Control(const std::string& command);

private:
    void Stop();

    pid_t pid_ = -1;
    FILE* input_ = nullptr;   // the service's standard input
    FILE* output_ = nullptr;  // its standard output
    std::uint16_t port_ = 0;
};

// Points the add-in's data-service settings at a running service (trusting
// the test authority, or the one given) for the life of a scope.
class UseDataService {
public:
    explicit UseDataService(const DataServiceProcess& service,
                            std::optional<std::filesystem::path> ca = std::nullopt);

private:
    win::ScopedEnvironment endpoint_;
    win::ScopedEnvironment ca_;
};

}  // namespace qn::standin::testing
