#pragma once
// The store's writes through the administration calls. A write is counted
// as begun before anything is sent and as ended before its call returns
// (tables/store_version.h); when it ends, nothing this process read of the
// name before is handed out again: the fetched item of the name, every
// pooled table and array group that read it (an expression, a stored
// expression, a projection naming it), and the stored series of the name
// leave their pools. Tables that read only other names stay, so that a
// read that begins after the write returned reads the written item and no
// more is read again than the write changed.
#include <cstdint>
#include <string>

#include "runtime/name_tables.h"

class qnStoreWrite {
public:
    // Before the write is sent.
    explicit qnStoreWrite(qnNameText name);
    // Once the service answered, accepted or not (either way what was read
    // of the name while the write was under way may be either side of it).
    ~qnStoreWrite();
    qnStoreWrite(const qnStoreWrite&) = delete;
    qnStoreWrite& operator=(const qnStoreWrite&) = delete;

private:
    std::u16string name_;
    std::int32_t slot_;
};
