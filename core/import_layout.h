#pragma once
// The import layout: a stored item flattened into one block of memory for
// the worksheet's import command. Decrement tables and improvement scales
// become a fixed head of numbers and pointers, their data and their texts;
// an array group is copied as stored and followed by its date text.
#include <cstddef>
#include <cstdint>

#include "tables/table_record.h"

// Lays the item's record body out at `out`. Answers the bytes written, or 0
// (nothing written) when the kind and dimension have no layout, the record
// is malformed, or the layout needs more than `capacity` bytes. Pointers in
// the layout point into `out`, which must be 8-byte aligned.
std::size_t qnLayOutImportedItem(qnRecordBytes body, std::int32_t itemKind, std::uint8_t* out,
                                 std::size_t capacity);
