#pragma once
// What tables read from the data service, seen from below: the stored items
// by name and the pieces of interest series. The data-service layer
// implements both and installs them at set-up; until then (and in tests
// that install none) every read fails as an unreachable service would.
#include <cstdint>
#include <memory>

#include "runtime/buffer.h"

class qnItemSource {
public:
    virtual ~qnItemSource() = default;
    // Whether the item directory lists `name` with that type (0: any type).
    virtual bool IsNameAllowed(const char16_t* name, std::int16_t type) = 0;
    // One attempt at reading the stored item's record; null when the
    // request failed.
    virtual std::unique_ptr<qnBuffer2> ReadItem(const char16_t* name) = 0;
};

class qnSeriesSource {
public:
    virtual ~qnSeriesSource() = default;
    // One attempt at "series-read" (the index and the epoch of `key`) or
    // "series-epoch" (epoch `epoch`); the reply, or null when the request
    // failed.
    virtual std::unique_ptr<qnBuffer2> ReadSeries(const char16_t* name, std::int32_t key) = 0;
    virtual std::unique_ptr<qnBuffer2> ReadSeriesEpoch(const char16_t* name, std::int16_t epoch) = 0;
};

// Installs a source and returns the one it replaces (null: none).
std::shared_ptr<qnItemSource> qnSetItemSource(std::shared_ptr<qnItemSource> source);
std::shared_ptr<qnSeriesSource> qnSetSeriesSource(std::shared_ptr<qnSeriesSource> source);
std::shared_ptr<qnItemSource> qnGetItemSource();
std::shared_ptr<qnSeriesSource> qnGetSeriesSource();
