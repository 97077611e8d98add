#include "tables/service_sources.h"

#include <mutex>

#include "platform/entry/kept_until_unload.h"

namespace {

std::mutex gSourcesLock;
// Kept through an exit: lookups on other threads may still be reading.
qn::entry::KeptUntilUnload<std::shared_ptr<qnItemSource>> gItemSource;
qn::entry::KeptUntilUnload<std::shared_ptr<qnSeriesSource>> gSeriesSource;

template <class Source> using KeptSource = qn::entry::KeptUntilUnload<std::shared_ptr<Source>>;

template <class Source> std::shared_ptr<Source> Swap(KeptSource<Source>& held, std::shared_ptr<Source> source) {
    std::lock_guard<std::mutex> lock(gSourcesLock);
    held->swap(source);
    return source;
}

template <class Source> std::shared_ptr<Source> Copy(KeptSource<Source>& held) {
    std::lock_guard<std::mutex> lock(gSourcesLock);
    return *held;
}

}  // namespace

std::shared_ptr<qnItemSource> qnSetItemSource(std::shared_ptr<qnItemSource> source) {
    return Swap(gItemSource, std::move(source));
}
std::shared_ptr<qnSeriesSource> qnSetSeriesSource(std::shared_ptr<qnSeriesSource> source) {
    return Swap(gSeriesSource, std::move(source));
}
std::shared_ptr<qnItemSource> qnGetItemSource() { return Copy(gItemSource); }
std::shared_ptr<qnSeriesSource> qnGetSeriesSource() { return Copy(gSeriesSource); }
