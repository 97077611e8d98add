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

// A parsed set of authorities. Safe to use from several threads at once.
class TrustStore {
public:
    explicit TrustStore(X509_STORE* store) : store_(store) {}
    ~TrustStore();
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;
    X509_STORE* Get() const { return store_; }

private:
    X509_STORE* store_;
};

// The system's authorities, plus those of the PEM bundle named by
// QUENNEX_DATA_SERVICE_CA when it is set. The same object is handed out
// while none of the files has changed; a change (or the variable changing)
// makes a new one, so that a handshake never trusts a stale set. Null only
// when memory runs out.
std::shared_ptr<const TrustStore> CurrentTrustStore(const SystemTrustLocations& system);

}  // namespace qn::net
