#pragma once
// The process-wide pools of the table store and the objects they hold:
// raw data items as the data service returned them (server collection),
// decoded decrement tables (mortality pool), groups of yearly arrays
// (array-group pool) and stored interest series (interest-series pool).
// Lookups hand objects out locked by the calling thread (tables and groups
// shared with other readers, data items one thread at a time); sweeps delete
// only objects that no thread holds.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/buffer.h"
#include "runtime/locks.h"
#include "runtime/name_tables.h"
#include "tables/mortality_table.h"
#include "tables/store_version.h"
#include "tables/table_record.h"

inline constexpr std::int32_t qnArrayGroupKind = 29989;
inline constexpr std::int32_t qnArrayGroupMaxArrays = 32;

// One data item as the data service returned it; its version is the read
// of its own name (its key in the collection).
class qnServerData : public qnVersionedObject {
public:
    qnServerData() : qnVersionedObject(0) {}
    ~qnServerData() override;
    // Takes the record (a message with its 128-byte header) and its reply
    // type as the kind; null clears.
    void SetRecord(std::unique_ptr<qnBuffer2> record);
    void Clear();
    qnBuffer2* GetRecord() const { return record_.get(); }
    // The record's body, empty without a record.
    qnRecordBytes Body() const;
    // The kind's bits of 0x0A54 with the low byte cleared; bit 0 set for a
    // decrement item whose record holds a stored expression.
    std::int32_t GetKind() const;

private:
    std::unique_ptr<qnBuffer2> record_;
};

class qnArrayGroup;

// One array of a group; valid while its group is.
class qnArrayHandle {
public:
    qnArrayHandle(std::int32_t index, const qnArrayGroup* group) : index_(index), group_(group) {}
    std::int32_t GetIndex() const { return index_; }
    const double* GetValues() const;
    std::int32_t GetFirstYear() const;
    std::int32_t GetLastYear() const;
    const char16_t* GetName() const;
    const char16_t* GetDescription() const;
    const char16_t* GetComments() const;
    const char16_t* GetPublishedReference() const;

private:
    std::int32_t index_;
    const qnArrayGroup* group_;
};

// A named group of yearly arrays read from one array-group record. The
// whole record is checked when the group is built: a record shorter than
// its head or directory, with more than 32 arrays, or with a text or value
// run outside it makes the group invalid, and an invalid group is never
// pooled; memory running out while it is built throws std::bad_alloc. A
// group never changes once built, so its readers share it.
class qnArrayGroup : public qnVersionedObject {
public:
    explicit qnArrayGroup(qnRecordBytes body);
    explicit qnArrayGroup(const qnBuffer2& record);
    ~qnArrayGroup() override;

    // The handle of the named array (names compare normalised), or null.
    const qnArrayHandle* FindArray(qnNameText name) const;
    const qnArrayHandle* GetArray(std::int32_t index) const;
    bool IsInvalid() const { return invalid_ != 0; }
    void MarkInvalid() { invalid_ = -1; }
    std::int16_t GetCount() const { return count_; }
    // The group's seven texts (0 is the title, its name in the pool).
    const char16_t* GetText(int i) const;
    const char16_t* GetTitle() const { return GetText(0); }
    std::int64_t GetValue8() const { return value8_; }
    std::int32_t GetValue16() const { return value16_; }
    std::int32_t GetValue20() const { return value20_; }
    std::int64_t GetValue24() const { return value24_; }
    const std::vector<std::uint8_t>& RecordCopy() const { return record_; }

    // Readers by array index (0-based); null or 0 outside the group.
    const double* GetValues(std::int32_t index) const;
    std::int32_t GetFirstYear(std::int32_t index) const;
    std::int32_t GetLastYear(std::int32_t index) const;
    const char16_t* GetArrayText(std::int32_t index, int which) const;  // 0 name .. 4 further text
    std::int64_t GetArrayValue(std::int32_t index) const;

private:
    struct Array {
        std::u16string texts[5];  // name, description, comments, published reference, further
        std::int32_t firstYear = 0;
        std::int32_t lastYear = 0;
        std::int64_t value = 0;
        std::vector<double> values;  // aligned copies of the record's values
    };
    bool Build(qnRecordBytes body);
    const Array* ArrayAt(std::int32_t index) const;

    std::vector<std::uint8_t> record_;
    std::int16_t count_ = 0;
    std::int32_t invalid_ = 0;
    std::int64_t value8_ = 0, value24_ = 0;
    std::int32_t value16_ = 0, value20_ = 0;
    std::u16string texts_[7];
    std::vector<Array> arrays_;
    std::vector<qnArrayHandle> handles_;
    qnNameIndex index_{256};
};

// One stored interest series held in memory; used under the pool's lock.
struct qnStoredSeries {
    explicit qnStoredSeries(std::unique_ptr<qnBuffer2> indexMessage);
    // Also places one epoch when epochIndex is below the epoch count.
    qnStoredSeries(std::unique_ptr<qnBuffer2> indexMessage, std::unique_ptr<qnBuffer2> epoch, std::int32_t epochIndex);
    ~qnStoredSeries();
    // Number of epochs of the index (its 16-bit field at body offset 4).
    std::int32_t EpochCount() const;
    // Null when not read yet or when i is outside the epochs.
    qnBuffer2* Epoch(std::int32_t i) const;
    bool SetEpoch(std::int32_t i, std::unique_ptr<qnBuffer2> epoch);
    // Frees every loaded epoch and empties the index.
    void DropEpochs();

    std::recursive_timed_mutex lock;
    std::unique_ptr<qnBuffer2> index;
    std::vector<std::unique_ptr<qnBuffer2>> epochs;
};

// The pools: null until the one-time set-up creates them. An exit leaves
// them alone (calls on other threads may still be inside them); an unload
// destroys them (platform/entry/kept_until_unload.h).
extern std::unique_ptr<qnObjectTable>& qnServerCollection;
extern std::unique_ptr<qnObjectTable>& qnMortalityPool;
extern std::unique_ptr<qnObjectTable>& qnArrayGroupPool;
extern std::unique_ptr<qnNameTable>& qnInterestSeriesPool;

bool qnServerCollectionCreate(std::int32_t buckets);
bool qnMortalityPoolCreate(std::int32_t buckets);
bool qnInitArrayGroupPool(std::int32_t buckets);
bool qnInterestSeriesPoolCreate(std::int32_t buckets);
void qnServerCollectionDestroy();
void qnMortalityPoolDestroy();
void qnArrayGroupPoolDestroy();
void qnFreeSeriesStore();
void qnServerCollectionSweep();
void qnMortalityPoolSweep();
void qnArrayGroupPoolSweep();
void qnInterestSeriesPoolSweep();
std::int32_t qnMortalityPoolCount();
std::int32_t qnArrayGroupPoolCount();
// Under a token the caller holds: sweeps when the pool holds more than n
// entries; true when nothing needed sweeping or the sweep emptied the pool.
bool qnMortalityPoolSweepIfAbove(std::int32_t n, std::int32_t token);
bool qnArrayGroupPoolSweepIfAbove(std::int32_t n, std::int32_t token);
// Removes and deletes one entry when no thread holds it.
bool qnMortalityPoolRemove(qnNameText name);
bool qnArrayGroupPoolRemove(qnNameText name);
