#include "platform/net/trust.h"

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <sstream>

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

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::shared_ptr<const std::string> CombinedTrustBundle(const char* systemBundlePath) {
    auto extra = win::GetEnvironment(kDataServiceCaVariable);
    if (!extra || extra->empty()) return nullptr;

    static std::mutex lock;
    static FileStamp cachedSystem, cachedExtra;
    static std::shared_ptr<const std::string> cached;

    const FileStamp system = StampOf(systemBundlePath ? systemBundlePath : "");
    const FileStamp added = StampOf(*extra);
    std::lock_guard<std::mutex> guard(lock);
    if (cached && system == cachedSystem && added == cachedExtra) return cached;

    // The system's authorities stay trusted: the bundle handed to the library
    // replaces its default store, so both are put into it.
    std::string bundle = system.size >= 0 ? ReadWhole(system.path) : std::string();
    if (!bundle.empty() && bundle.back() != '\n') bundle.push_back('\n');
    bundle += ReadWhole(added.path);
    cached = std::make_shared<const std::string>(std::move(bundle));
    cachedSystem = system;
    cachedExtra = added;
    return cached;
}

}  // namespace qn::net
