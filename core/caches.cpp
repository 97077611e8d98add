#include "core/caches.h"

#include "dataservice/client_access.h"
#include "tables/pools.h"

void qnSweepCaches() {
    qnInterestSeriesPoolSweep();
    qnMortalityPoolSweep();
    qnServerCollectionSweep();
    if (auto* access = qnClientAccessInstance()) access->SweepDirectory();
}
