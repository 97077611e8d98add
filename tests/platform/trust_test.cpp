// The trusted authorities: the service's own bundle (QUENNEX_DATA_SERVICE_CA)
// and the system's, each read only when a verification first needs an
// authority the store does not hold (the service's may be read ahead);
// every certificate is verified either way.
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <memory>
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

// Certificates freed that carry the mark below.
int freedMarked = 0;
int marker = 0;

void CountMarkedFree(void*, void* data, CRYPTO_EX_DATA*, int, long, void*) {
    if (data == &marker) ++freedMarked;
}

// Marks every certificate the store holds; returns how many.
int MarkAuthorities(const TrustStore& store, int index) {
    int marked = 0;
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store.Get());
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
        if (certificate != nullptr && X509_set_ex_data(certificate, index, &marker) == 1) ++marked;
    }
    return marked;
}

// An authority a verification found through a bundle read when needed is
// released with the store, however the verification reached it.
TEST(TrustStoreTest, AuthoritiesGoWithTheirStore) {
    const int index = X509_get_ex_new_index(0, nullptr, nullptr, nullptr, &CountMarkedFree);
    ASSERT_GE(index, 0);
    const std::string ca = TestCertificates().ca.string();
    const std::string other = TestCertificates().otherCa.string();
    const std::string server = TestCertificates().serverCert.string();
    struct Case {
        const char* name;
        std::string system;
        std::optional<std::string> extra;
    };
    const Case cases[] = {
        {"the service's authority added", other, ca},
        {"the service's authority in the system's bundle", ca, std::nullopt},
    };
    for (const bool prepared : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (prepared ? ", prepared" : ""));
            std::shared_ptr<const TrustStore> store;
            {
                win::ScopedEnvironment extra(kDataServiceCaVariable, c.extra);
                store = CurrentTrustStore(SystemTrustLocations{c.system.c_str(), nullptr});
            }
            ASSERT_NE(store, nullptr);
            if (prepared) store->Prepare();
            ASSERT_TRUE(Verifies(*store, server));
            const int marked = MarkAuthorities(*store, index);
            ASSERT_GT(marked, 0);
            freedMarked = 0;
            // A store of other files takes the cached one's place, and the
            // last holder lets it go.
            {
                win::ScopedEnvironment none(kDataServiceCaVariable, std::nullopt);
                EXPECT_NE(CurrentTrustStore(SystemTrustLocations{"/nonexistent/bundle.pem", nullptr}), nullptr);
            }
            store.reset();
            EXPECT_EQ(freedMarked, marked);
        }
    }
}

}  // namespace
}  // namespace qn::net
