#pragma once
// The certificate authorities a connection trusts, parsed once per process
// and shared by every connection on every thread.
#include <memory>

typedef struct x509_store_st X509_STORE;

namespace qn::net {

// Where the system keeps its authorities: a PEM bundle and a folder of
// hashed certificates; either may be empty.
struct SystemTrustLocations {
    const char* bundle = nullptr;
    const char* folder = nullptr;
};

struct LazyBundle;

// A set of authorities, each bundle parsed once per process when a
// verification first needs it. Safe to use from several threads at once.
class TrustStore {
public:
    TrustStore(X509_STORE* store, LazyBundle* service) : store_(store), service_(service) {}
    ~TrustStore();
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;
    X509_STORE* Get() const { return store_; }
    // Parses the service's own bundle now, if it is not parsed yet: a
    // handshake waiting for the server's first answer has the time, which
    // its verification would otherwise spend on it.
    void Prepare() const;

private:
    X509_STORE* store_;
    LazyBundle* service_;  // the store's; null without one
};

// The system's authorities, plus those of the PEM bundle named by
// QUENNEX_DATA_SERVICE_CA when it is set. The same object is handed out
// while none of the files has changed; a change (or the variable changing)
// makes a new one, so that a handshake never trusts a stale set. Null only
// when memory runs out.
std::shared_ptr<const TrustStore> CurrentTrustStore(const SystemTrustLocations& system);

}  // namespace qn::net
