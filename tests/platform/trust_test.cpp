// The trusted authorities: the service's own bundle (QUENNEX_DATA_SERVICE_CA)
// and the system's, each read only when a verification first needs an
// authority the store does not hold (the service's may be read ahead);
// every certificate is verified either way.
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/net/endpoint.h"
#include "platform/net/trust.h"
#include "platform/win/environment.h"
#include "tools/dataservice/test_fixture.h"

namespace qn::net {
namespace {

using standin::testing::TestCertificates;

X509* ReadCertificate(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return nullptr;
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    return certificate;
}

// Verifies the certificate at `path` against the store, as a handshake
// would (twice, so that the second check meets what the first loaded).
bool Verifies(const TrustStore& store, const std::string& path) {
    X509* certificate = ReadCertificate(path);
    if (certificate == nullptr) return false;
    bool all = true;
    for (int i = 0; i < 2; ++i) {
        X509_STORE_CTX* context = X509_STORE_CTX_new();
        all = all && context != nullptr && X509_STORE_CTX_init(context, store.Get(), certificate, nullptr) == 1 &&
              X509_verify_cert(context) == 1;
        X509_STORE_CTX_free(context);
    }
    X509_free(certificate);
    return all;
}

TEST(TrustStoreTest, ServiceCertificatesVerifyThroughEitherBundleOnly) {
    const std::string ca = TestCertificates().ca.string();
    const std::string other = TestCertificates().otherCa.string();
    const std::string server = TestCertificates().serverCert.string();
    struct Case {
        const char* name;
        std::string system;              // the system's bundle
        std::optional<std::string> extra;  // QUENNEX_DATA_SERVICE_CA
        bool verifies;
    };
    const Case cases[] = {
        {"the service's authority added", other, ca, true},
        {"the service's authority in the system's bundle, read when needed", ca, std::nullopt, true},
        {"in the system's bundle, another authority added", ca, other, true},
        {"neither bundle knows it", other, std::nullopt, false},
        {"neither, the added one missing", other, "/nonexistent/ca.pem", false},
    };
    // Each case's store is a new one (the files differ from the case
    // before), read when the verification needs it or prepared before it.
    for (const bool prepared : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (prepared ? ", prepared" : ""));
            win::ScopedEnvironment extra(kDataServiceCaVariable, c.extra);
            const auto store = CurrentTrustStore(SystemTrustLocations{c.system.c_str(), nullptr});
            ASSERT_NE(store, nullptr);
            if (prepared) store->Prepare();
            EXPECT_EQ(Verifies(*store, server), c.verifies);
        }
    }
}

}  // namespace
}  // namespace qn::net
