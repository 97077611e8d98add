#include "platform/net/trust.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <mutex>
#include <string>

#include "platform/net/endpoint.h"
#include "platform/win/environment.h"

namespace qn::net {

namespace {

struct FileStamp {
    std::string path;
    long long size = -1;
    long long modifiedNs = -1;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
    FileStamp stamp{path};
    struct stat info{};
    if (!path.empty() && ::stat(path.c_str(), &info) == 0) {
        stamp.size = info.st_size;
        stamp.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    }
    return stamp;
}

struct StoreStamps {
    FileStamp bundle;
    std::string folder;
    FileStamp extra;
    bool operator==(const StoreStamps&) const = default;
};

// A file that is missing or does not parse adds no authority; a server it
// was meant for then fails verification.
void AddBundle(X509_STORE* store, const FileStamp& file) {
    if (file.size >= 0) X509_STORE_load_locations(store, file.path.c_str(), nullptr);
}

std::shared_ptr<const TrustStore> Build(const StoreStamps& stamps) {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    auto owner = std::make_shared<const TrustStore>(store);
    // As the transfer library sets up its own store: the shortest chain to
    // a trusted certificate, which may be an intermediate in the bundle.
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    AddBundle(store, stamps.bundle);
    if (!stamps.folder.empty()) X509_STORE_load_locations(store, nullptr, stamps.folder.c_str());
    AddBundle(store, stamps.extra);
    // What failed to parse must not be mistaken later for a failure of the
    // handshake that happens to run on this thread.
    ERR_clear_error();
    return owner;
}

}  // namespace

TrustStore::~TrustStore() { X509_STORE_free(store_); }

std::shared_ptr<const TrustStore> CurrentTrustStore(const SystemTrustLocations& system) {
    auto extra = win::GetEnvironment(kDataServiceCaVariable);
    StoreStamps stamps{StampOf(system.bundle ? system.bundle : ""), system.folder ? system.folder : "",
                       StampOf(extra ? *extra : std::string())};

    static std::mutex lock;
    static StoreStamps cachedStamps;
    static std::shared_ptr<const TrustStore> cached;
    std::lock_guard<std::mutex> guard(lock);
    if (cached && stamps == cachedStamps) return cached;
    auto built = Build(stamps);
    if (built) {
        cached = built;
        cachedStamps = std::move(stamps);
    }
    return built;
}

}  // namespace qn::net
