#include "tables/store_writes.h"

#include "tables/pools.h"
#include "tables/store_version.h"

namespace {

// A pooled table or array group that no longer shows the store.
bool NotCurrent(std::u16string_view, const qnLockedObject& object, const void*) {
    return !qnIsCurrent(static_cast<const qnVersionedObject&>(object).Version());
}

// The fetched item of the written name (the collection's key is the name
// it read).
bool OfTheName(std::u16string_view name, const qnLockedObject&, const void* written) {
    return name == *static_cast<const std::u16string_view*>(written);
}

// Takes out of the pool what `leaves` picks; a pool without room to
// remember them is swept instead, which deletes what no thread holds.
void RetireFrom(qnObjectTable* pool, qnObjectTable::Leaves leaves, const void* context) {
    if (pool == nullptr) return;
    const std::int32_t token = pool->beginToken();
    try {
        pool->retireWhere(token, leaves, context);
    } catch (...) {
        pool->sweep(token);
    }
    pool->endToken(token);
}

}  // namespace

qnStoreWrite::qnStoreWrite(qnNameText name) : name_(qnNameKey(name).view()), slot_(qnCountWriteBegun(name)) {}

qnStoreWrite::~qnStoreWrite() {
    qnCountWriteEnded(slot_);
    const std::u16string_view written = name_;
    RetireFrom(qnServerCollection.get(), OfTheName, &written);
    RetireFrom(qnMortalityPool.get(), NotCurrent, nullptr);
    RetireFrom(qnArrayGroupPool.get(), NotCurrent, nullptr);
    try {
        if (qnInterestSeriesPool != nullptr) qnInterestSeriesPool->remove(name_);
    } catch (...) {
        // No memory for the name's key: the series stays, as a series pool
        // that cannot look names up finds nothing else either.
    }
}
