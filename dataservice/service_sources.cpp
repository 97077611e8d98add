#include "dataservice/service_sources.h"

#include <new>

#include "dataservice/client_access.h"
#include "dataservice/connection.h"
#include "tables/service_sources.h"

namespace {

// The reply of the last request on a leased connection, or null when the
// request failed. Memory running out (for the connection, the request or its
// reply) throws std::bad_alloc, so that a lookup can say so rather than
// report the item missing.
template <class Request> std::unique_ptr<qnBuffer2> Ask(Request request) {
    qnConnectionLease lease;
    if (!lease.connection) throw std::bad_alloc();
    if (!request(*lease.connection)) {
        if (lease.connection->RanOutOfMemory()) throw std::bad_alloc();
        return nullptr;
    }
    auto reply = std::make_unique<qnBuffer2>();
    reply->takeFrom(lease.connection->GetReply());
    return reply;
}

class ServiceItemSource : public qnItemSource {
public:
    bool IsNameAllowed(const char16_t* name, std::int16_t type) override {
        qnClientAccess* access = qnClientAccessInstance();
        return access != nullptr && access->IsNameAllowed(name, type);
    }
    std::unique_ptr<qnBuffer2> ReadItem(const char16_t* name) override {
        return Ask([&](qnConnection& c) { return c.ReadItem(name); });
    }
};

class ServiceSeriesSource : public qnSeriesSource {
public:
    std::unique_ptr<qnBuffer2> ReadSeries(const char16_t* name, std::int32_t key) override {
        return Ask([&](qnConnection& c) { return c.ReadSeries(name, key); });
    }
    std::unique_ptr<qnBuffer2> ReadSeriesEpoch(const char16_t* name, std::int16_t epoch) override {
        return Ask([&](qnConnection& c) { return c.ReadSeriesEpoch(name, epoch); });
    }
};

}  // namespace

void qnInstallServiceSources() {
    if (!qnGetItemSource()) qnSetItemSource(std::make_shared<ServiceItemSource>());
    if (!qnGetSeriesSource()) qnSetSeriesSource(std::make_shared<ServiceSeriesSource>());
}
