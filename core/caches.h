#pragma once
// The caches the data layers keep between calls, swept as one for the
// add-in's layer, which sees neither the tables nor the data service.

// Sweeps the interest-series, mortality and server pools and the item
// directory of unused entries.
void qnSweepCaches();
