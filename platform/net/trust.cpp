#include "platform/net/trust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "platform/entry/kept_until_unload.h"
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

}  // namespace

// A PEM bundle read on first use: when a verification first looks for an
// authority the store does not hold yet, or when the store is prepared.
// Whatever asks afterwards finds its authorities in the store.
struct LazyBundle {
    std::string path;
    X509_LOOKUP* lookup = nullptr;
    std::once_flag loaded;

    void Load() {
        std::call_once(loaded, [this] {
            // What fails to parse must not be mistaken for a failure of the
            // handshake that happens to run on this thread.
            ERR_set_mark();
            X509_load_cert_crl_file(lookup, path.c_str(), X509_FILETYPE_PEM);
            ERR_pop_to_mark();
        });
    }
};

namespace {

int FindInBundle(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* found) {
    auto* bundle = static_cast<LazyBundle*>(X509_LOOKUP_get_method_data(lookup));
    if (bundle == nullptr || type != X509_LU_X509) return 0;
    bundle->Load();
    X509_STORE* store = X509_LOOKUP_get_store(lookup);
    if (store == nullptr || !X509_STORE_lock(store)) return 0;
    X509_OBJECT* held = X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), type, name);
    X509* certificate = held != nullptr ? X509_OBJECT_get0_X509(held) : nullptr;
    const int ok = certificate != nullptr && X509_OBJECT_set1_X509(found, certificate);
    // The verification takes a reference of its own to what a lookup finds
    // and never releases `found`: as with the library's own lookups, it
    // holds the store's certificate without one, or every certificate found
    // here would outlive its store.
    if (ok) X509_free(certificate);
    X509_STORE_unlock(store);
    return ok;
}

void FreeLazyBundle(X509_LOOKUP* lookup) {
    delete static_cast<LazyBundle*>(X509_LOOKUP_get_method_data(lookup));
    X509_LOOKUP_set_method_data(lookup, nullptr);
}

// The service's own bundle and the system's: two methods, as a store holds
// one lookup per method.
enum class Bundle { Service, System };

// The two methods, made on first use. Given back when the library is
// unloaded, after every store that uses them (the stores are made later than
// this object, and the connections that hold one are closed first); left
// to the system when the process ends.
struct LazyMethods {
    X509_LOOKUP_METHOD* methods[2] = {};
    ~LazyMethods() {
        for (X509_LOOKUP_METHOD*& m : methods) X509_LOOKUP_meth_free(std::exchange(m, nullptr));
    }
};
entry::KeptUntilUnload<LazyMethods> keptLazyMethods;
constinit LazyMethods& g_lazyMethods = keptLazyMethods.get();

X509_LOOKUP_METHOD* LazyBundleMethod(Bundle which) {
    static const bool set = [] {
        g_lazyMethods.methods[0] = X509_LOOKUP_meth_new("service bundle, read on first use");
        g_lazyMethods.methods[1] = X509_LOOKUP_meth_new("system bundle, read on first use");
        for (X509_LOOKUP_METHOD* m : g_lazyMethods.methods) {
            if (m == nullptr) continue;
            X509_LOOKUP_meth_set_get_by_subject(m, &FindInBundle);
            X509_LOOKUP_meth_set_free(m, &FreeLazyBundle);
        }
        return true;
    }();
    (void)set;
    return g_lazyMethods.methods[which == Bundle::Service ? 0 : 1];
}

// Adds the bundle to be read on first use and returns it; where that cannot
// be set up it is read now (and null is returned).
LazyBundle* AddBundleOnFirstUse(X509_STORE* store, const FileStamp& file, Bundle which) {
    if (file.size < 0) return nullptr;
    X509_LOOKUP_METHOD* method = LazyBundleMethod(which);
    X509_LOOKUP* lookup = method != nullptr ? X509_STORE_add_lookup(store, method) : nullptr;
    auto* bundle = lookup != nullptr ? new (std::nothrow) LazyBundle{file.path, lookup, {}} : nullptr;
    if (bundle == nullptr || !X509_LOOKUP_set_method_data(lookup, bundle)) {
        delete bundle;
        AddBundle(store, file);
        return nullptr;
    }
    return bundle;
}

std::shared_ptr<const TrustStore> Build(const StoreStamps& stamps) {
    std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> store(X509_STORE_new(), &X509_STORE_free);
    if (store == nullptr) return nullptr;
    // As the transfer library sets up its own store: the shortest chain to
    // a trusted certificate, which may be an intermediate in the bundle.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    // The service's own authorities are looked in first, the system's
    // bundle last: parsing its hundred-odd authorities costs more than a
    // whole log-in on loopback, and a service whose authority was added
    // itself (QUENNEX_DATA_SERVICE_CA) never needs them.
    LazyBundle* service = AddBundleOnFirstUse(store.get(), stamps.extra, Bundle::Service);
    if (!stamps.folder.empty()) X509_STORE_load_locations(store.get(), nullptr, stamps.folder.c_str());
    AddBundleOnFirstUse(store.get(), stamps.bundle, Bundle::System);
    // What failed to parse must not be mistaken later for a failure of the
    // handshake that happens to run on this thread.
    ERR_clear_error();
    auto owner = std::make_shared<const TrustStore>(store.get(), service);
    store.release();  // the owner's now
    return owner;
}

}  // namespace

TrustStore::~TrustStore() { X509_STORE_free(store_); }

void TrustStore::Prepare() const {
    if (service_ != nullptr) service_->Load();
}

std::shared_ptr<const TrustStore> CurrentTrustStore(const SystemTrustLocations& system) {
    auto extra = win::GetEnvironment(kDataServiceCaVariable);
    StoreStamps stamps{StampOf(system.bundle ? system.bundle : ""), system.folder ? system.folder : "",
                       StampOf(extra ? *extra : std::string())};

    // Kept through an exit: connections on other threads may still be made.
    static std::mutex lock;
    static entry::KeptUntilUnload<StoreStamps> cachedStamps;
    static entry::KeptUntilUnload<std::shared_ptr<const TrustStore>> cached;
    std::lock_guard<std::mutex> guard(lock);
    if (*cached && stamps == *cachedStamps) return *cached;
    auto built = Build(stamps);
    if (built) {
        *cached = built;
        *cachedStamps = std::move(stamps);
    }
    return built;
}

}  // namespace qn::net
