#pragma once
// The store's version as the pooled objects read it, and the one question
// asked of it. Every write of a stored name through the administration
// calls is counted twice: begun before it is sent, ended when its call
// returns (tables/store_writes.h). A read of a name keeps the writes of it
// begun when the read began; it is settled when no write of the name was
// under way at any moment of it, so that what it read is the name as those
// writes left it. An object of the pools (a fetched item, a built table, an
// array group) holds every read it rests on: it is current while each is
// settled and no write of its name has begun since.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/locks.h"
#include "runtime/name_tables.h"

// One read of a stored name (found or not).
struct qnNameRead {
    std::u16string name;  // normalised, as the pools compare names
    std::uint64_t writes = 0;
    bool settled = true;
};

// What an object read of the store: each name once.
class qnStoreVersion {
public:
    qnStoreVersion() = default;
    explicit qnStoreVersion(qnNameRead read) { Add(std::move(read)); }

    // A second read of a name already held is one read, settled only when
    // both were and saw the same writes.
    void Add(qnNameRead read);
    void Add(const qnStoreVersion& other);
    const std::vector<qnNameRead>& Reads() const { return reads_; }

    // Whether two objects read every name both rest on as one: settled, at
    // the same writes. Asks nothing of the store, so that a call holding
    // two pooled tables can tell at once whether they show one version.
    bool ReadAsOne(const qnStoreVersion& other) const {
        return (names_ & other.names_) == 0 || SharedNamesReadAsOne(other);
    }

private:
    bool SharedNamesReadAsOne(const qnStoreVersion& other) const;

    std::vector<qnNameRead> reads_;
    // A bit for each name read (of 64, by the name's hash): two versions
    // that share no bit share no name.
    std::uint64_t names_ = 0;
};

// Whether no write of any name the version read has begun since it read it,
// every read being settled: the one test of whether an object still shows
// the store. An object not current is never pooled, and a write that ends
// takes every object it made old out of the pools.
bool qnIsCurrent(const qnStoreVersion& version);

// One read of a stored name from the data service, from before it is asked
// for until it has answered.
class qnStoreRead {
public:
    explicit qnStoreRead(qnNameText name);
    // The read as it ended now.
    qnNameRead Ended() const;

private:
    std::u16string name_;
    std::uint64_t begun_ = 0, ended_ = 0;
};

// Counting the writes (tables/store_writes.h counts through these). A
// write's slot stands for its name; slot 0 for a name there was no memory to
// remember, whose writes then count against every name.
std::int32_t qnCountWriteBegun(qnNameText name) noexcept;
void qnCountWriteEnded(std::int32_t slot) noexcept;

// An object of the store's pools: locked as its pool hands it out, with
// what it read of the store.
class qnVersionedObject : public qnLockedObject {
public:
    using qnLockedObject::qnLockedObject;
    const qnStoreVersion& Version() const { return version_; }
    // Before the object is pooled; an item's again at each fetch, while its
    // fetcher holds it alone.
    void SetVersion(qnStoreVersion version) { version_ = std::move(version); }

private:
    qnStoreVersion version_;
};
