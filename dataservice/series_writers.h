#pragma once
// Writers of stored interest series: create a series, add or remove its
// rates, delete it. Each sends on a connection of its own and answers true
// only when the data service accepted the change; a series held in the
// interest-series pool is dropped once its rates change, so that the next
// query reads it afresh.
#include <cstdint>

// One entry of a list of rate records to write.
struct qnSeriesListEntry {
    double reserved;
    std::int32_t key;
    std::uint16_t count;
    std::uint16_t type;
    const double* values;
};
static_assert(sizeof(qnSeriesListEntry) == 24);

bool qnCreateInterestSeries(const char16_t* name, const char16_t* description, const char16_t* comments,
                            const char16_t* publishedReference, const char16_t* creator, std::uint16_t code1,
                            std::uint16_t code2, std::int32_t number1, std::int32_t number2);
bool qnWriteRateSeriesToServer(const char16_t* name, std::int32_t key, const double* values, std::uint16_t count,
                               std::uint16_t type);
bool qnWriteSeriesListToServer(const char16_t* name, std::int32_t entryCount, const qnSeriesListEntry* entries);
bool qnWriteInterestSeriesToServer(const char16_t* name, std::int32_t key, double rate);
bool qnRemoveRatesFromSeries(const char16_t* name, std::int32_t count, const std::int32_t* keys);
bool qnDeleteSeriesRate(const char16_t* name, std::int32_t key);
bool qnDeleteInterestSeries(const char16_t* name);
