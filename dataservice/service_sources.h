#pragma once
// The data service as the source of stored items and interest series that
// the table lookups read through (tables/service_sources.h).

// Installs the data-service sources unless others are installed already;
// done by the set-up.
void qnInstallServiceSources();
